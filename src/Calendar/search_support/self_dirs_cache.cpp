#include "Calendar/search_support/self_dirs_cache.h"

#include "Calendar/core/data_paths.h"
#include "Calendar/search_support/path_policy.h"

#include <QSet>

namespace brindle {

SelfDirsCache::SelfDirsCache(Source source, std::function<QString()> quick_key)
    : source_(std::move(source)), quick_key_(std::move(quick_key))
{
}

std::shared_ptr<const QStringList> SelfDirsCache::get()
{
    QString quick;
    if (quick_key_) {
        quick = quick_key_();
        std::lock_guard lock(mutex_);
        if (cache_ && quick == last_quick_key_)
            return cache_;
    }
    const PathPolicy& policy = PathPolicy::current();
    const Candidates c = source_();
    QStringList key;
    for (const QString& d : c.dirs)
        if (!d.isEmpty())
            key.append(d);
    for (const QString& f : c.files) {
        if (f.isEmpty())
            continue;
        const QString folder = policy.parent_of(f);
        if (!folder.isEmpty())
            key.append(folder);
    }
    std::lock_guard lock(mutex_);
    last_quick_key_ = quick;
    if (cache_ && key == key_)
        return cache_;
    auto result = std::make_shared<QStringList>();
    QSet<QString> seen;
    for (const QString& candidate : key) {
        const QString normal = policy.normalise(candidate);
        if (normal.isEmpty())
            continue;
        const QString folded = policy.case_fold(normal);
        if (folded.isEmpty() || seen.contains(folded))
            continue;
        seen.insert(folded);
        result->append(normal);
    }
    key_ = key;
    cache_ = std::move(result);
    return cache_;
}

std::shared_ptr<const QStringList> _fs_self_dirs_cached()
{
    static SelfDirsCache cache(
        [] {
            return SelfDirsCache::Candidates{{data_dir(), file_index_dir()},
                                             {file_search_settings_file(), file_manage_settings_file(), tasks_file(),
                                              reminders_file(), config_file()}};
        },
        [] { return data_dir(); });
    return cache.get();
}

} // namespace brindle
