#include "search/dir_walker.h"

#include "Calendar/search_support/path_policy.h"
#include "search/index_paths.h"

#include <QFile>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace brindle {

struct DirWalker::Chain {
    unsigned long long dev;
    unsigned long long ino;
    std::shared_ptr<const Chain> parent;

    bool holds(unsigned long long d, unsigned long long i) const
    {
        for (const Chain* c = this; c; c = c->parent.get())
            if (c->dev == d && c->ino == i)
                return true;
        return false;
    }
};

DirWalker::DirWalker(const QString& root, const PathFilter& filter, const std::atomic<bool>* cancelled)
    : filter_(filter), cancelled_(cancelled)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(root).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        root_dev_ = st.st_dev;
        root_ok_ = true;
        // Spelled as parent_of spells an entry's folder (a trailing separator
        // only on a drive root): entries carry it as their `dir`.
        const PathPolicy& policy = PathPolicy::current();
        const QString spelled = policy.parent_of(policy.join_dir_name(root, QStringLiteral("x")));
        stack_.push_back({spelled, std::make_shared<const Chain>(Chain{st.st_dev, st.st_ino, nullptr})});
    }
}

DirWalker::~DirWalker()
{
    close_dir();
}

void DirWalker::close_dir()
{
    if (dir_)
        closedir(dir_);
    dir_ = nullptr;
    names_.clear();
    name_starts_.clear();
    next_name_ = 0;
}

void DirWalker::read_names()
{
    while (const dirent* e = readdir(dir_)) {
        const char* raw = e->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        name_starts_.push_back(names_.size());
        names_.append(raw, std::strlen(raw) + 1);
        if (cancelled_ && (name_starts_.size() & 1023) == 0 && cancelled_->load())
            return;
    }
    const char* base = names_.data();
    std::sort(name_starts_.begin(), name_starts_.end(),
              [base](std::size_t a, std::size_t b) { return std::strcmp(base + a, base + b) < 0; });
}

bool DirWalker::open_next_dir()
{
    while (!stack_.empty()) {
        if (cancelled_ && cancelled_->load())
            return false;
        current_ = std::move(stack_.back());
        stack_.pop_back();
        current_searchable_ = filter_.searchable(index_root_key(current_.path));
        dir_ = opendir(QFile::encodeName(current_.path).constData());
        if (dir_) {
            read_names();
            return true;
        }
    }
    return false;
}

std::optional<WalkEntry> DirWalker::next()
{
    if (!root_ok_)
        return std::nullopt;
    const PathPolicy& policy = PathPolicy::current();
    while (true) {
        if (!dir_ && !open_next_dir())
            return std::nullopt;
        if (cancelled_ && cancelled_->load()) {
            close_dir();
            stack_.clear();
            return std::nullopt;
        }
        if (next_name_ == name_starts_.size()) {
            close_dir();
            continue;
        }
        const char* raw = names_.data() + name_starts_[next_name_++];
        struct stat st {};
        if (fstatat(dirfd(dir_), raw, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        WalkEntry w;
        w.dir = current_.path;
        w.name = QFile::decodeName(raw);
        w.is_dir = S_ISDIR(st.st_mode);
        if (w.is_dir)
            w.full = policy.join_dir_name(current_.path, w.name);
        w.size = w.is_dir ? 0 : qint64(st.st_size);
        w.mtime = double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9;
        w.attrs = (w.is_dir ? 0x10u : 0u) | (raw[0] == '.' ? 0x2u : 0u);
        if (w.is_dir) {
            const bool same_fs = (unsigned long long)st.st_dev == root_dev_;
            if (same_fs && !current_.chain->holds(st.st_dev, st.st_ino) && filter_.descend(index_root_key(w.full)))
                stack_.push_back({w.full, std::make_shared<const Chain>(Chain{st.st_dev, st.st_ino, current_.chain})});
            return w;
        }
        if (current_searchable_)
            return w;
    }
}

} // namespace brindle
