#include "Calendar/core/custom_festival_manager.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/date_text.h"
#include "Calendar/core/festival_record_fields.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/lunar_calendar.h"
#include "Calendar/core/lunar_day_texts.h"
#include "Calendar/core/record_ids.h"

#include <stdexcept>

namespace brindle {
namespace {

std::optional<int> small_number(const Json& record, const char* key)
{
    const auto it = record.find(key);
    if (it == record.end())
        return std::nullopt;
    const auto value = json_whole_number(*it);
    if (!value || *value < -100000 || *value > 100000)
        return std::nullopt;
    return static_cast<int>(*value);
}

class YearMap {
public:
    YearMap(int year, const QString& name) : year_(year), name_(name) { }

    void add(const QDate& date, CustomFestivalManager::DateMap& map) const
    {
        QString& text = map[format_ymd(date)];
        text = text.isEmpty() ? name_ : text + QLatin1Char(' ') + name_;
    }

    void add_solar(int month, int day, CustomFestivalManager::DateMap& map) const
    {
        const QDate date(year_, month, day);
        if (date.isValid())
            add(date, map);
    }

private:
    int year_;
    QString name_;
};

void expand_solar(const Json& f, const YearMap& out, CustomFestivalManager::DateMap& map)
{
    if (festival_flag(f, "is_monthly")) {
        if (const auto day = small_number(f, "day")) {
            for (int m = 1; m <= 12; ++m)
                out.add_solar(m, *day, map);
        }
        return;
    }
    const long long month = festival_number(f, "month");
    const long long day = festival_number(f, "day");
    if (month >= 1 && month <= 12 && day >= 1 && day <= 31)
        out.add_solar(static_cast<int>(month), static_cast<int>(day), map);
}

void expand_lunar(const Json& f, int year, const YearMap& out, CustomFestivalManager::DateMap& map)
{
    festival_field(f, "month");
    festival_field(f, "day");
    const auto month = small_number(f, "month");
    const auto day = small_number(f, "day");
    if (festival_flag(f, "is_monthly")) {
        if (!day)
            return;
        for (int m = 1; m <= 12; ++m) {
            const QDate date = LunarCalendar::to_solar(year, m, *day, false);
            if (date.isValid() && date.year() == year)
                out.add(date, map);
        }
        return;
    }
    if (!month || !day)
        return;
    // Only the lunar years year - 1 and year can reach into `year`.
    for (int y = year - 3; y <= year + 3; ++y) {
        const QDate date = LunarCalendar::to_solar(y, *month, *day, false);
        if (date.isValid() && date.year() == year)
            out.add(date, map);
    }
}

QDate first_weekday_of(int year, int month, long long weekday)
{
    const QDate first(year, month, 1);
    const long long offset = ((weekday - weekday_mon0(first) + 7) % 7 + 7) % 7;
    return first.addDays(offset);
}

void expand_weekday(const Json& f, int year, const YearMap& out, CustomFestivalManager::DateMap& map)
{
    const Json& month_value = festival_field(f, "month");
    festival_field(f, "week_of_month");
    const long long weekday = festival_number(f, "weekday");
    if (festival_flag(f, "is_weekly")) {
        for (int m = 1; m <= 12; ++m) {
            for (QDate d = first_weekday_of(year, m, weekday); d.month() == m; d = d.addDays(7))
                out.add(d, map);
        }
        return;
    }
    const long long week = festival_number(f, "week_of_month");
    const auto month = json_whole_number(month_value);
    if (!month || *month < 0 || *month > 12)
        throw std::invalid_argument("festival month is not 0-12");
    // Only the first to fifth occurrence can lie inside its month.
    if (week < 1 || week > 5)
        return;
    const int first_month = *month == 0 ? 1 : static_cast<int>(*month);
    const int last_month = *month == 0 ? 12 : static_cast<int>(*month);
    for (int m = first_month; m <= last_month; ++m) {
        const QDate target = first_weekday_of(year, m, weekday).addDays((week - 1) * 7);
        if (target.month() == m)
            out.add(target, map);
    }
}

} // namespace

CustomFestivalManager::CustomFestivalManager() : file_(custom_festivals_file(), kFestivalFileMaxBytes)
{
    load();
}

void CustomFestivalManager::load()
{
    // The bytes the list is parsed from, read once.
    festivals_ = file_.load(&loaded_bytes_);
    cache_.clear();
    cache_year_.reset();
    ensure_record_ids(festivals_, QStringLiteral("custom_festivals.json"));
}

void CustomFestivalManager::save()
{
    cache_.clear();
    cache_year_.reset();
    loaded_bytes_.reset();
    file_.save(festivals_);
}

void CustomFestivalManager::save_change(Json before)
{
    try {
        save();
    } catch (...) {
        festivals_ = std::move(before);
        throw;
    }
}

void CustomFestivalManager::reload()
{
    const auto bytes = file_.read_bytes();
    if (bytes && loaded_bytes_ && *bytes == *loaded_bytes_) {
        // The file still holds what the list was read from: keep the records,
        // drop the date map as every reload does.
        cache_.clear();
        cache_year_.reset();
        return;
    }
    load();
}

Json CustomFestivalManager::add_festival(const QString& name, const QString& f_type, const Json& month, const Json& day,
                                         bool is_monthly, const Json& week_of_month, const Json& weekday,
                                         bool is_weekly)
{
    Json festival = Json::object();
    festival["id"] = next_record_id(festivals_);
    festival["name"] = name.toStdString();
    festival["type"] = f_type.toStdString();
    if (f_type == QLatin1String("solar") || f_type == QLatin1String("lunar")) {
        festival["month"] = month;
        festival["day"] = day;
        festival["is_monthly"] = is_monthly;
    } else if (f_type == QLatin1String("weekday")) {
        festival["month"] = month.is_null() ? Json(0) : month;
        festival["week_of_month"] = week_of_month.is_null() ? Json(0) : week_of_month;
        festival["weekday"] = weekday;
        festival["is_weekly"] = is_weekly;
    }
    Json before = festivals_;
    festivals_.push_back(festival);
    save_change(std::move(before));
    return festival;
}

bool CustomFestivalManager::update_festival(long long fid, const Json& fields)
{
    for (Json& festival : festivals_) {
        if (record_id(festival) != fid)
            continue;
        Json before = festivals_;
        for (auto it = fields.begin(); it != fields.end(); ++it)
            festival[it.key()] = it.value();
        save_change(std::move(before));
        return true;
    }
    return false;
}

void CustomFestivalManager::delete_festival(long long fid)
{
    delete_festivals({fid});
}

void CustomFestivalManager::delete_festivals(const std::vector<long long>& fids)
{
    Json kept = records_without_ids(festivals_, fids);
    std::swap(festivals_, kept);
    save_change(std::move(kept));
}

const CustomFestivalManager::DateMap& CustomFestivalManager::get_festivals_for_year(int year)
{
    if (cache_year_ == year && !cache_.empty())
        return cache_;
    DateMap map;
    const bool lunar_present = has_zh_date();
    for (const Json& f : festivals_) {
        const Json type = f.value("type", Json());
        if (type != "solar" && type != "lunar" && type != "weekday")
            continue;
        if (type == "lunar" && !lunar_present)
            continue;
        // A record its rule cannot read hides only itself; the others still show.
        try {
            const YearMap out(year, json_display_text(festival_field(f, "name")));
            if (type == "solar")
                expand_solar(f, out, map);
            else if (type == "lunar")
                expand_lunar(f, year, out, map);
            else
                expand_weekday(f, year, out, map);
        } catch (const std::invalid_argument& e) {
            _log_note(QStringLiteral("custom_festivals.json: skipped unreadable festival %1: %2")
                          .arg(QString::fromStdString(f.value("id", Json()).dump()), QString::fromUtf8(e.what())));
        }
    }
    cache_ = std::move(map);
    cache_year_ = year;
    return cache_;
}

} // namespace brindle
