#include "schedule_mode/playback_group.h"

#include "schedule_mode/media_duration.h"
#include "schedule_mode/time_slots.h"

#include <algorithm>
#include <vector>

namespace brindle::schedule_mode {

namespace playback_group_detail {

const Json* day_list(const Json& weekdays, int weekday)
{
    if (!weekdays.is_object())
        return nullptr;
    const auto it = weekdays.find(std::to_string(weekday));
    if (it == weekdays.end() || !it->is_array())
        return nullptr;
    return &*it;
}

QString last_component(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString joined_path(const QString& course_dir, const QString& rel)
{
    if (course_dir.isEmpty())
        return rel;
    if (course_dir.endsWith(QLatin1Char('/')))
        return course_dir + rel;
    return course_dir + QLatin1Char('/') + rel;
}

QString start_file_key(const ScheduleRow& row)
{
    if (!row.is_object())
        return {};
    const auto it = row.find("start_file");
    if (it == row.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>()).trimmed();
}

} // namespace playback_group_detail

double first_slot_seconds(const ScheduleRow& row, std::optional<int> weekday)
{
    using namespace playback_group_detail;
    static const Json no_weekdays = Json::object();
    const Json& weekdays = row.is_object() && row.contains("weekdays") ? row["weekdays"] : no_weekdays;
    std::vector<int> days;
    if (weekday)
        days.push_back(*weekday);
    else
        days = {0, 1, 2, 3, 4, 5, 6};

    std::optional<std::pair<int, double>> best; // start minute, length in minutes
    for (const int day : days) {
        const Json* day_slots = day_list(weekdays, day);
        if (!day_slots)
            continue;
        std::vector<const Json*> ordered;
        for (const Json& slot : *day_slots)
            ordered.push_back(&slot);
        std::stable_sort(ordered.begin(), ordered.end(), [](const Json* a, const Json* b) {
            return _mins(a->is_object() ? a->value("start", Json()) : Json())
                < _mins(b->is_object() ? b->value("start", Json()) : Json());
        });
        for (const Json* slot : ordered) {
            const double length = slot_minutes(*slot);
            if (length <= 0)
                continue;
            const int start = _mins((*slot)["start"]);
            if (!best || start < best->first || (start == best->first && length > best->second))
                best = std::pair(start, length);
        }
    }
    return best ? best->second * 60.0 : 0.0;
}

int group_end_by_duration(const QStringList& files, const QString& course_dir, double first_seconds,
                          long long start_idx, DurationCache* cache)
{
    const int n = int(files.size());
    if (n == 0)
        return 0;
    const int s = int(std::clamp<long long>(start_idx, 0, n - 1));
    if (!(first_seconds > 0.0))
        return n;
    double total = 0.0;
    for (int i = s; i < n; ++i) {
        const QString& rel = files[i];
        double seconds = 0.0;
        if (cache && cache->contains(rel)) {
            seconds = cache->value(rel);
        } else {
            seconds = media_duration_sec(playback_group_detail::joined_path(course_dir, rel));
            if (cache)
                cache->insert(rel, seconds);
        }
        total += seconds;
        if (total >= first_seconds)
            return i + 1;
    }
    return n;
}

PlaybackGroup compute_group_range(const QStringList& files, const QString& course_dir, const ScheduleRow& row,
                                  DurationCache* cache)
{
    using namespace playback_group_detail;
    const int n = int(files.size());
    if (n == 0)
        return {};
    const QString key = start_file_key(row);
    int start = 0;
    if (!key.isEmpty()) {
        const QString key_name = last_component(key);
        for (int i = 0; i < n; ++i) {
            if (files[i] == key || last_component(files[i]) == key_name) {
                start = i;
                break;
            }
        }
    }
    const double first = first_slot_seconds(row);
    int end = group_end_by_duration(files, course_dir, first, start, cache);
    if (end <= start)
        end = n;
    return {start, end};
}

} // namespace brindle::schedule_mode
