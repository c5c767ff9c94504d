#pragma once
// The four grid-driven disk actions of the file-management page, without
// widgets: each takes the lists the page read from its grid and returns
// every item's outcome (done, skipped, failed, with the reason or the new
// path). None replaces or deletes a user file: renames and moves refuse an
// existing target, copies go through a temporary file linked into place,
// and only folders found empty are removed. User-given names go through
// portable_name_problem, and paths listed for renaming or moving are used
// only when absolute, so nothing acts on the program's working folder.
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace brindle {

struct FmItemOutcome {
    enum class Status { Done, Skipped, Failed };
    QString item; // the listed path or name, or the file acted on
    Status status = Status::Skipped;
    QString detail; // done: the resulting path; otherwise why
};

struct FmBatchReport {
    std::vector<FmItemOutcome> items;
    qint64 count(FmItemOutcome::Status status) const;
    void add(QString item, FmItemOutcome::Status status, QString detail = QString());
};

// Renames each absolute path to the name beside it, in the same folder.
FmBatchReport fm_rename_listed(const std::vector<std::pair<QString, QString>>& pairs);

// Creates one folder per name under `src`.
FmBatchReport fm_new_folders(const QString& src, const QStringList& names);

// The keyword folders under `dst`, created in keyword order; on the first
// failure `error` holds the message to show and nothing is copied.
struct FmKeywordFolders {
    std::vector<std::pair<QString, QString>> dirs; // keyword, folder
    QString error;
};
FmKeywordFolders fm_make_keyword_folders(const QString& dst, const QStringList& keywords);

// Copies every file below `src` whose name holds a keyword into that
// keyword's folder, a taken name getting the next "stem (n)ext".
FmBatchReport fm_copy_matches(const QString& src, const std::vector<std::pair<QString, QString>>& keyword_dirs);

// Moves the files of every subfolder of each listed folder up one level and
// removes the folders that were empty when listed.
struct FmMoveUpReport {
    FmBatchReport moves;
    qint64 moved = 0;
    qint64 removed = 0;
};
FmMoveUpReport fm_move_up(const QStringList& folders);

} // namespace brindle
