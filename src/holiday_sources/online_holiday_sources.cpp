#include "holiday_sources/online_holiday_sources.h"

#include "Calendar/core/json_values.h"
#include "holiday_sources/holiday_cadence.h"
#include "holiday_sources/holiday_choices.h"
#include "holiday_sources/holiday_fetch.h"
#include "holiday_sources/holiday_settings_file.h"
#include "net_ssl/http/http_abort.h"
#include "net_ssl/http/http_get.h"

#include <stdexcept>

namespace brindle {
namespace {

namespace hs = holiday_sources;

struct Field {
    const char* key;
    QString HolidaySettings::*member;
};

constexpr Field kFields[] = {
    {"source", &HolidaySettings::source},           {"last_month", &HolidaySettings::last_month},
    {"last_week", &HolidaySettings::last_week},     {"last_update", &HolidaySettings::last_update},
    {"last_source", &HolidaySettings::last_source}, {"last_result", &HolidaySettings::last_result},
};

QString member_text(const hs::SettingsRecord& record, const char* key)
{
    const auto it = record.find(key);
    return it == record.end() ? QString() : json_display_text(*it);
}

HolidaySettings from_record(const hs::SettingsRecord& record)
{
    HolidaySettings out;
    for (const Field& f : kFields)
        out.*f.member = member_text(record, f.key);
    return out;
}

hs::SettingsRecord to_record(const HolidaySettings& cfg)
{
    hs::SettingsRecord record = Json::object();
    for (const Field& f : kFields)
        record[f.key] = (cfg.*f.member).toStdString();
    return record;
}

} // namespace

OnlineHolidaySources::OnlineHolidaySources(hs::HolidayEndpoints endpoints) : endpoints_(std::move(endpoints)) { }

void OnlineHolidaySources::set_data_dir(const QString& path)
{
    hs::set_data_dir(path);
}

HolidaySettings OnlineHolidaySources::load_settings()
{
    return from_record(hs::load_settings());
}

HolidayYearFetch OnlineHolidaySources::fetch_year(int year, const QString& source, const HttpGet& http_get)
{
    HttpGet guarded;
    if (http_get) {
        guarded = [this, http_get](const QString& url, double timeout_s, MonotonicDeadline deadline, int retries,
                                   const QString& referer) {
            if (stopping_)
                throw std::runtime_error("holiday update stopped");
            return http_get(url, timeout_s, deadline, retries, referer);
        };
    }
    const HttpAbortScope abort_scope(stopping_);
    hs::YearFetch fetched = hs::fetch_year(year, source, guarded, endpoints_);
    return {std::move(fetched.marks), fetched.source};
}

QString OnlineHolidaySources::source_label(const QString& key)
{
    return hs::source_label(key);
}

HolidaySettings OnlineHolidaySources::mark_updated(const HolidaySettings& cfg, const QString& source_label, bool ok,
                                                   const QString& detail, const std::optional<QDateTime>& now)
{
    return from_record(hs::mark_updated(to_record(cfg), source_label, ok, detail, now));
}

void OnlineHolidaySources::save_settings(const HolidaySettings& cfg)
{
    const bool saved = hs::book_settings([&cfg](hs::SettingsRecord& record) {
        for (const Field& f : kFields) {
            if (member_text(record, f.key) != cfg.*f.member)
                record[f.key] = (cfg.*f.member).toStdString();
        }
    });
    if (!saved)
        throw std::runtime_error("holiday_settings.json could not be written");
}

HttpGet holiday_http_get()
{
    return [](const QString& url, double timeout_s, MonotonicDeadline deadline, int retries, const QString& referer) {
        return _market_http_get(url, timeout_s, deadline, retries, referer, HOLIDAY_REPLY_MAX_BYTES);
    };
}

} // namespace brindle
