#include "schedule_mode/course_duration_cache.h"

#include <QDir>
#include <QFileInfo>

namespace brindle::schedule_mode {

CourseDurationCache::Stamp CourseDurationCache::stamp_of(const QString& course_dir, const QString& rel)
{
    const QFileInfo info(QDir(course_dir).filePath(rel));
    if (!info.exists())
        return {-1, -1};
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}

DurationCache* CourseDurationCache::open(const QString& course_dir)
{
    Folder& folder = folders_[course_dir];
    for (auto it = folder.durations.begin(); it != folder.durations.end();) {
        const auto stamp = folder.stamps.constFind(it.key());
        if (stamp != folder.stamps.cend() && *stamp == stamp_of(course_dir, it.key())) {
            ++it;
            continue;
        }
        folder.stamps.remove(it.key());
        it = folder.durations.erase(it);
    }
    return &folder.durations;
}

void CourseDurationCache::stamp(const QString& course_dir)
{
    Folder& folder = folders_[course_dir];
    for (auto it = folder.durations.cbegin(); it != folder.durations.cend(); ++it) {
        if (!folder.stamps.contains(it.key()))
            folder.stamps.insert(it.key(), stamp_of(course_dir, it.key()));
    }
}

} // namespace brindle::schedule_mode
