#include "platform/dir_listing.h"

#include "platform/disk_fault_seam.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace brindle {

namespace dir_listing_detail {

DirEntry::Kind kind_of_mode(mode_t mode)
{
    if (S_ISDIR(mode))
        return DirEntry::Kind::Dir;
    if (S_ISREG(mode))
        return DirEntry::Kind::File;
    return DirEntry::Kind::Other;
}

struct Keyed {
    QString key;
    DirEntry entry;
};

} // namespace dir_listing_detail

std::optional<std::vector<DirEntry>> list_dir_in_name_order(const QString& dir, int* err)
{
    return list_dir_in_name_order(QFile::encodeName(dir), err);
}

std::optional<std::vector<DirEntry>> list_dir_in_name_order(const QByteArray& dir, int* err)
{
    using namespace dir_listing_detail;
    if (const int injected = disk_fault_hook_installed() ? disk_fault(DiskOp::List, QFile::decodeName(dir)) : 0) {
        if (err)
            *err = injected;
        return std::nullopt;
    }
    DIR* d = ::opendir(dir.constData());
    if (!d) {
        if (err)
            *err = errno;
        return std::nullopt;
    }
    const int fd = ::dirfd(d);
    std::vector<Keyed> keyed;
    errno = 0;
    while (const dirent* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))
            continue;
        DirEntry entry;
        entry.raw_name = QByteArray(n);
        entry.name = QFile::decodeName(entry.raw_name);
        if (e->d_type == DT_DIR) {
            entry.kind = DirEntry::Kind::Dir;
        } else if (e->d_type == DT_REG) {
            entry.kind = DirEntry::Kind::File;
        } else {
            struct stat st {};
            if (e->d_type == DT_LNK) {
                entry.is_link = true;
            } else if (e->d_type == DT_UNKNOWN && ::fstatat(fd, n, &st, AT_SYMLINK_NOFOLLOW) == 0) {
                entry.is_link = S_ISLNK(st.st_mode);
            }
            if (::fstatat(fd, n, &st, 0) == 0)
                entry.kind = kind_of_mode(st.st_mode);
        }
        keyed.push_back({entry.name.toCaseFolded(), std::move(entry)});
        errno = 0;
    }
    const int read_err = errno;
    ::closedir(d);
    if (read_err != 0) {
        if (err)
            *err = read_err;
        return std::nullopt;
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key < b.key : a.entry.name < b.entry.name;
    });
    std::vector<DirEntry> out;
    out.reserve(keyed.size());
    for (Keyed& k : keyed)
        out.push_back(std::move(k.entry));
    return out;
}

} // namespace brindle
