#include "search/walk_folder_reader.h"

#include "Calendar/search_support/path_policy.h"
#include "platform/fs_name_codec.h"
#include "search/index_paths.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace brindle {

namespace walk_folder_reader_detail {

// Only what the index keeps: the kernel may skip the rest, and never waits on
// a remote file system to refresh it.
bool walk_statx(int dir_fd, const char* name, struct statx& out)
{
    return statx(dir_fd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
                 STATX_TYPE | STATX_SIZE | STATX_MTIME | STATX_INO, &out)
        == 0;
}

unsigned long long walk_dev(const struct statx& st)
{
    return makedev(st.stx_dev_major, st.stx_dev_minor);
}

} // namespace walk_folder_reader_detail

using namespace walk_folder_reader_detail;

WalkDirHandle::~WalkDirHandle()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::optional<WalkFolder> WalkRules::start(const QString& root)
{
    struct statx st { };
    if (!walk_statx(AT_FDCWD, fs_encode(root).constData(), st) || !S_ISDIR(st.stx_mode))
        return std::nullopt;
    bounds.emplace(root);
    // Spelled as parent_of spells an entry's folder (a trailing separator
    // only on a drive root): entries carry it as their `dir`.
    const PathPolicy& policy = PathPolicy::current();
    const QString spelled = policy.parent_of(policy.join_dir_name(root, QStringLiteral("x")));
    return WalkFolder{spelled, std::make_shared<const WalkChain>(WalkChain{walk_dev(st), st.stx_ino, nullptr})};
}

WalkFolderReader::WalkFolderReader(WalkFolder folder, const WalkRules& rules)
    : folder_(std::move(folder)), rules_(rules)
{
}

WalkFolderReader::~WalkFolderReader()
{
    if (dir_)
        closedir(dir_);
}

bool WalkFolderReader::open()
{
    // A folder swapped for a link since its parent was listed is not followed.
    constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const int fd = folder_.parent ? ::openat(folder_.parent->fd_, folder_.name.c_str(), kFlags)
                                  : ::open(fs_encode(folder_.path).constData(), kFlags);
    folder_.parent.reset();
    if (fd < 0)
        return false;
    dir_ = fdopendir(fd);
    if (!dir_) {
        ::close(fd);
        return false;
    }
    searchable_ = rules_.filter->searchable(index_root_key(folder_.path));
    read_names();
    return true;
}

void WalkFolderReader::read_names()
{
    while (const dirent* e = readdir(dir_)) {
        const char* raw = e->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        name_starts_.push_back(names_.size());
        names_.append(raw, std::strlen(raw) + 1);
        if ((name_starts_.size() & 1023) == 0 && rules_.is_cancelled())
            return;
    }
    const char* base = names_.data();
    std::sort(name_starts_.begin(), name_starts_.end(),
              [base](std::size_t a, std::size_t b) { return std::strcmp(base + a, base + b) < 0; });
}

bool WalkFolderReader::next(WalkEntry& out, std::optional<WalkFolder>& enter)
{
    enter.reset();
    while (dir_ && next_name_ < name_starts_.size()) {
        if (rules_.is_cancelled())
            return false;
        const char* raw = names_.data() + name_starts_[next_name_++];
        struct statx st { };
        if (!walk_statx(dirfd(dir_), raw, st))
            continue; // gone since the listing
        const bool is_dir = S_ISDIR(st.stx_mode);
        if (!is_dir && !searchable_)
            continue;
        if (is_dir && folder_.chain->holds(walk_dev(st), st.stx_ino))
            continue; // a loop, which find does not list either
        out.dir = folder_.path;
        out.name = fs_decode(raw);
        out.is_dir = is_dir;
        out.size = is_dir ? 0 : qint64(st.stx_size);
        out.mtime = double(st.stx_mtime.tv_sec) + double(st.stx_mtime.tv_nsec) / 1e9;
        out.attrs = (is_dir ? 0x10u : 0u) | (raw[0] == '.' ? 0x2u : 0u);
        out.full.clear();
        if (is_dir) {
            out.full = PathPolicy::current().join_dir_name(folder_.path, out.name);
            const QString key = index_root_key(out.full);
            if (!rules_.bounds->ends_at(key) && rules_.filter->descend(key)) {
                if (!handle_) {
                    const int own = ::fcntl(dirfd(dir_), F_DUPFD_CLOEXEC, 0);
                    if (own >= 0)
                        handle_ = std::make_shared<const WalkDirHandle>(own);
                }
                // Out of descriptors: the subfolder is opened by its path.
                enter = WalkFolder{
                    out.full, std::make_shared<const WalkChain>(WalkChain{walk_dev(st), st.stx_ino, folder_.chain}),
                    handle_, handle_ ? std::string(raw) : std::string()};
            }
        }
        return true;
    }
    return false;
}

} // namespace brindle
