#pragma once
// One folder's entries in the order an NTFS listing gives them: by name,
// letters compared without case (ties in exact code-unit order), never
// readdir's hash order. Each entry carries its kind with symbolic links
// followed (a link to a folder is a folder) and whether it is a link
// itself, from the listing's type information where it has it. A folder
// is listed at any path length (long_path_dir.h).
#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace brindle {

struct DirEntry {
    enum class Kind { File, Dir, Other }; // Other: broken link, FIFO, device...
    QString name;
    QByteArray raw_name; // the bytes the file system holds
    Kind kind = Kind::Other;
    bool is_link = false;
};

// The entries of `dir` without "." and ".."; no value when the folder cannot
// be opened or read (errno in *err when given).
std::optional<std::vector<DirEntry>> list_dir_in_name_order(const QString& dir, int* err = nullptr);
// The same for a folder given by its bytes (QFile::encodeName form).
std::optional<std::vector<DirEntry>> list_dir_in_name_order(const QByteArray& dir, int* err = nullptr);
// One entry as for_each_in_name_order hands it over.
struct ListedName {
    QByteArrayView name; // the name's bytes, valid during the call only
    DirEntry::Kind kind = DirEntry::Kind::Other;
    // False only when the listing's type information says the entry is no
    // symbolic link.
    bool maybe_link = true;
    // True when the name is known to be valid UTF-8 (false: not checked).
    bool utf8 = false;
};

// The same entries in the same order, handed one by one to `visit`, for
// walks that need neither decoded names nor a vector of entries. `visit`
// returns false to leave the listing. False when the folder cannot be
// opened or read; then `visit` was never called.
bool for_each_in_name_order(const QByteArray& dir, const std::function<bool(const ListedName&)>& visit,
                            int* err = nullptr);

} // namespace brindle
