#pragma once
// What an edit of a row's name (column 1) does: the cleaned name, the new
// path beside the old one, and the rename on disk. The disk is touched only
// when the row's path is absolute (a keyword or a bare name never renames a
// file of the working folder) and a rename never replaces an existing file.
// A rename that fails (the target exists, the name is not allowed, the disk
// refuses) leaves the row's path as it was and gives the name the file
// still has on disk back to column 1, so the grid never shows a name the
// file does not have and a later edit cannot rename another file. Paths of
// any length and names of any bytes are acted on by their folder; a path
// counts as missing only when the disk says nothing is there. No widgets;
// the page applies the write-backs.
#include "Calendar/search_support/path_policy.h"

#include <QString>

#include <functional>
#include <optional>

namespace brindle {

struct NoReplaceRename;

struct FmNameSyncResult {
    std::optional<QString> name_writeback; // cleaned name, or the name on disk, for column 1
    std::optional<QString> path_writeback; // new path for column 0
    QString status;                        // empty: no message
    // A rename that was asked for and not done: why ("目标已存在"), with
    // the names it was between; empty when nothing failed.
    QString failure;
    QString old_name;
    QString new_name;
};

struct FmNameSyncOps {
    // lstat-like: 0 when something is at the path (a dangling link too), else
    // the errno of looking.
    std::function<int(const QString&)> look_up;
    std::function<NoReplaceRename(const QString&, const QString&)> rename;
    static FmNameSyncOps host();
};

// `old_path` and `typed_name` are the trimmed texts of columns 0 and 1.
FmNameSyncResult fm_sync_name(const QString& old_path, const QString& typed_name, const PathPolicy& policy,
                              const FmNameSyncOps& ops = FmNameSyncOps::host());

// The cleaned name (separators removed), or none when it is not allowed.
std::optional<QString> fm_clean_file_name(const QString& typed_name);

} // namespace brindle
