#include "search/root_bounds.h"

#include "Calendar/search_support/path_policy.h"
#include "platform/fs_name_codec.h"
#include "platform/long_path_dir.h"
#include "search/file_system_ends.h"
#include "search/index_paths.h"

#include <sys/stat.h>

namespace brindle {

bool WalkChain::holds(unsigned long long d, unsigned long long i) const
{
    for (const WalkChain* c = this; c; c = c->parent.get())
        if (c->dev == d && c->ino == i)
            return true;
    return false;
}

RootBounds::RootBounds(const QString& root) : RootBounds(root, FileSystemEnds::now()) { }

RootBounds::RootBounds(const QString& root, const FileSystemEnds& ends)
    : root_(index_normal_path(root)), root_key_(index_root_key(root)), ends_(ends.inside(root))
{
}

bool RootBounds::beyond(const QString& path) const
{
    if (ends_.isEmpty())
        return false;
    const PathPolicy& policy = PathPolicy::current();
    // Up from the path to the root: a lookup per level, whatever the number of ends.
    for (QString key = index_root_key(path); key.size() > root_key_.size(); key = policy.parent_of(key))
        if (ends_.contains(key))
            return true;
    return false;
}

std::shared_ptr<const WalkChain> RootBounds::chain_to(const QString& path) const
{
    const PathPolicy& policy = PathPolicy::current();
    const QString key = index_root_key(path);
    if (key != root_key_ && !policy.path_under_nc(key, root_key_))
        return nullptr;
    std::shared_ptr<const WalkChain> chain;
    QString at = root_;
    const QString below = index_normal_path(path).mid(root_.size());
    const QStringList names = below.split(policy.separator(), Qt::SkipEmptyParts);
    for (int i = -1; i < names.size(); ++i) {
        if (i >= 0) {
            at = policy.join_dir_name(at, names[i]);
            if (ends_.contains(index_root_key(at)))
                return nullptr;
        }
        struct stat st { };
        if (!lstat_any_length(fs_encode(at), &st) || !S_ISDIR(st.st_mode)
            || (chain && chain->holds(st.st_dev, st.st_ino)))
            return nullptr;
        chain = std::make_shared<const WalkChain>(WalkChain{st.st_dev, st.st_ino, chain});
    }
    return chain;
}

bool RootBounds::loops_at(const QString& path) const
{
    const std::shared_ptr<const WalkChain> above = chain_to(PathPolicy::current().parent_of(index_normal_path(path)));
    struct stat st { };
    return above && lstat_any_length(fs_encode(path), &st) && S_ISDIR(st.st_mode) && above->holds(st.st_dev, st.st_ino);
}

ChainedFolder RootBounds::below(const ChainedFolder& folder, const QString& child, unsigned long long dev,
                                unsigned long long ino)
{
    return {child, std::make_shared<const WalkChain>(WalkChain{dev, ino, folder.chain})};
}

} // namespace brindle
