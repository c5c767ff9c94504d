#include "schedule_player/reminder_timing.h"

#include "schedule_mode/decimal_text.h"
#include "schedule_mode/schedule_constants.h"

#include <QDir>
#include <algorithm>
#include <cmath>

namespace brindle::schedule_player {

namespace reminder_timing_detail {

double sound_seconds(const QString& folder, const QString& name, const DurationFn& duration)
{
    if (name.isEmpty() || folder.isEmpty() || !duration)
        return 0.0;
    try {
        const double sec = duration(QDir(folder).filePath(name));
        return std::isfinite(sec) && sec > 0 ? sec : 0.0;
    } catch (...) {
        return 0.0;
    }
}

} // namespace reminder_timing_detail

int reminder_seconds(const Json& cfg)
{
    const Json value = cfg.is_object() ? cfg.value("reminder_seconds", Json()) : Json();
    long long whole = 0;
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        whole = value.get<long long>();
    } else if (value.is_number()) {
        const double v = std::trunc(value.get<double>());
        if (!std::isfinite(v))
            return DEFAULT_REMINDER_SEC;
        whole = static_cast<long long>(std::clamp(v, -1e15, 1e15));
    } else if (value.is_boolean()) {
        whole = value.get<bool>() ? 1 : 0;
    } else if (value.is_string()) {
        const auto parsed = schedule_mode::read_decimal_integer(QString::fromStdString(value.get<std::string>()));
        if (!parsed)
            return DEFAULT_REMINDER_SEC;
        whole = *parsed;
    } else {
        return DEFAULT_REMINDER_SEC;
    }
    if (whole <= 0)
        return 0;
    return static_cast<int>(std::min<long long>(whole, schedule_mode::MAX_REMINDER_SEC));
}

long long course_delay_ms(const Json& cfg, bool has_reminder, const QString& reminder_name, const QString& music_folder,
                          const DurationFn& duration)
{
    if (!has_reminder)
        return 0;
    const int sec = reminder_seconds(cfg);
    if (reminder_name.isEmpty())
        return (sec + REMINDER_GAP_SEC) * 1000LL;
    const QString ring = row_text(cfg, schedule_mode::PRE_START_RING_KEY).trimmed();
    const double ring_sec = reminder_timing_detail::sound_seconds(music_folder, ring, duration);
    const double music_sec = reminder_timing_detail::sound_seconds(music_folder, reminder_name, duration);
    double play_sec = 0.0;
    if (sec > 0)
        play_sec = (music_sec > 0 && music_sec < sec) ? music_sec : sec;
    else
        play_sec = music_sec > 0 ? music_sec : 0.0;
    return static_cast<long long>((ring_sec + play_sec + REMINDER_GAP_SEC) * 1000.0);
}

QString probe_file(const QStringList& files, const ScheduleRow& row)
{
    return files.isEmpty() ? QString() : files[start_index(files, row)];
}

int probe_start_sec(const QStringList& files, const ScheduleRow& row, const DurationFn& duration)
{
    if (files.isEmpty())
        return 0;
    const int sec = start_position(row, probe_file(files, row), duration);
    return sec > 0 ? sec : 0;
}

} // namespace brindle::schedule_player
