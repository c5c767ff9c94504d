#include "schedule_mode/schedule_file.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "schedule_mode/decimal_text.h"
#include "schedule_mode/schedule_constants.h"

#include <QCoreApplication>
#include <QDir>
#include <cmath>
#include <stdexcept>

namespace brindle::schedule_mode {

namespace schedule_file_detail {

const char* const kWeekdayKeys[] = {"0", "1", "2", "3", "4", "5", "6"};

bool is_text_in(const Json& value, const QStringList& choices)
{
    return value.is_string() && choices.contains(QString::fromStdString(value.get<std::string>()));
}

// A stored container of the expected kind, or an empty one of it for an empty
// value; anything else is no stored form of the file.
const Json& checked_container(const Json& value, bool want_object, const Json& empty, const char* what)
{
    if (json_is_empty(value))
        return empty;
    if (want_object ? value.is_object() : value.is_array())
        return value;
    throw std::runtime_error(std::string("schedule.json: ") + what + " has the wrong kind");
}

Json normalized_day(const Json& day)
{
    static const Json empty_list = Json::array();
    Json kept = Json::array();
    for (const Json& slot : checked_container(day, false, empty_list, "a day list")) {
        if (!slot.is_object())
            continue;
        const auto start = slot.find("start");
        if (start != slot.end() && !json_is_empty(*start))
            kept.push_back(slot);
    }
    return kept;
}

ScheduleRow normalized_row(const Json& stored)
{
    static const Json empty_object = Json::object();
    ScheduleRow row = new_row();
    if (stored.is_object()) {
        for (const char* key : {"name", "start_reminder", "end_reminder", "course_dir", "start_file", "play_mode",
                                "loop_days", "loop_count"}) {
            if (const auto it = stored.find(key); it != stored.end())
                row[key] = *it;
        }
        const Json stored_weekdays = stored.value("weekdays", Json());
        const Json& weekdays = checked_container(stored_weekdays, true, empty_object, "weekdays");
        for (const char* day : kWeekdayKeys)
            row["weekdays"][day] = normalized_day(weekdays.value(day, Json()));
        const Json stored_progress = stored.value("progress", Json());
        const Json& progress = checked_container(stored_progress, true, empty_object, "progress");
        row["progress"]["file"] = progress.value("file", Json(""));
        row["progress"]["pos"] = progress.value("pos", Json(""));
    }
    if (!is_text_in(row["play_mode"], play_modes()))
        row["play_mode"] = play_modes().first().toStdString();
    return row;
}

} // namespace schedule_file_detail

bool json_is_empty(const Json& value)
{
    if (value.is_null())
        return true;
    if (value.is_boolean())
        return !value.get<bool>();
    if (value.is_number())
        return value.get<double>() == 0.0;
    if (value.is_string())
        return value.get_ref<const std::string&>().empty();
    return value.empty();
}

QString data_dir()
{
    try {
        const QString dir = brindle::data_dir();
        if (!dir.isEmpty())
            return dir;
    } catch (const std::exception&) {
        // falls back to the folder beside the program below
        _log_exc_once(QStringLiteral("schedule_mode.data_dir"));
    }
    const QString fallback = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("CData"));
    QDir().mkpath(fallback);
    return fallback;
}

QString config_path()
{
    return QDir(data_dir()).filePath(QString::fromLatin1(CONFIG_FILE_NAME));
}

QString music_dir()
{
    return QDir(data_dir()).filePath(QStringLiteral("music"));
}

ScheduleRow new_row()
{
    ScheduleRow row = Json::object();
    row["name"] = "";
    Json weekdays = Json::object();
    for (const char* day : schedule_file_detail::kWeekdayKeys)
        weekdays[day] = Json::array();
    row["weekdays"] = std::move(weekdays);
    row["start_reminder"] = "";
    row["end_reminder"] = "";
    row["course_dir"] = "";
    row["start_file"] = "";
    row["progress"] = Json{{"file", ""}, {"pos", ""}};
    row["play_mode"] = play_modes().first().toStdString();
    row["loop_days"] = 0;
    row["loop_count"] = 0;
    return row;
}

ScheduleConfig default_config()
{
    // The same every time: built once, copied for each caller.
    static const ScheduleConfig made = [] {
        ScheduleConfig cfg = Json::object();
        cfg["version"] = 1;
        cfg["first_col"] = first_col_choices().first().toStdString();
        Json rows = Json::array();
        for (int i = 0; i < DEFAULT_ROWS; ++i)
            rows.push_back(new_row());
        cfg["rows"] = std::move(rows);
        cfg["audio_player"] = "";
        cfg["video_player"] = "";
        cfg[PRE_START_RING_KEY] = "";
        cfg[PRE_END_RING_KEY] = "";
        cfg["running"] = false;
        cfg["reminder_seconds"] = DEFAULT_REMINDER_SEC;
        return cfg;
    }();
    return made;
}

ScheduleConfig _normalize(const Json& cfg)
{
    ScheduleConfig result = default_config();
    if (!cfg.is_object())
        return result;
    for (const char* key : {"first_col", "audio_player", "video_player", "running", "reminder_seconds",
                            PRE_START_RING_KEY, PRE_END_RING_KEY}) {
        if (const auto it = cfg.find(key); it != cfg.end())
            result[key] = *it;
    }
    result["reminder_seconds"] = clamp_reminder_seconds(result["reminder_seconds"]);
    if (!schedule_file_detail::is_text_in(result["first_col"], first_col_choices()))
        result["first_col"] = first_col_choices().first().toStdString();

    static const Json no_rows = Json::array();
    Json rows = Json::array();
    const Json stored_rows = cfg.value("rows", Json());
    for (const Json& stored : schedule_file_detail::checked_container(stored_rows, false, no_rows, "rows"))
        rows.push_back(schedule_file_detail::normalized_row(stored));
    if (!rows.empty())
        result["rows"] = std::move(rows);
    return result;
}

int clamp_reminder_seconds(const Json& sec)
{
    long long whole = 0;
    if (sec.is_boolean()) {
        whole = sec.get<bool>() ? 1 : 0;
    } else if (sec.is_number_integer()) {
        if (sec.is_number_unsigned() && sec.get<unsigned long long>() > MAX_REMINDER_SEC)
            return MAX_REMINDER_SEC;
        whole = sec.get<long long>();
    } else if (sec.is_number_float()) {
        const double value = std::trunc(sec.get<double>());
        if (!std::isfinite(value))
            return DEFAULT_REMINDER_SEC;
        if (value >= MAX_REMINDER_SEC)
            return MAX_REMINDER_SEC;
        whole = static_cast<long long>(value < 0 ? 0 : value);
    } else if (sec.is_string()) {
        const auto parsed = read_decimal_integer(QString::fromStdString(sec.get<std::string>()));
        if (!parsed)
            return DEFAULT_REMINDER_SEC;
        whole = *parsed;
    } else {
        return DEFAULT_REMINDER_SEC;
    }
    if (whole < 0)
        return 0;
    return whole > MAX_REMINDER_SEC ? MAX_REMINDER_SEC : static_cast<int>(whole);
}

} // namespace brindle::schedule_mode
