#pragma once
// The holiday sources as the holiday manager reaches them: the settings file,
// the online fetch and the booking of an outcome, over the public services
// at the configured endpoints. A stop request cuts the request in flight
// short (its name lookup included) and makes every later one fail at once,
// so a refresh still running at exit ends quickly.
#include "Calendar/core/holiday_sources.h"
#include "holiday_sources/holiday_endpoints.h"

#include <atomic>

namespace brindle {

class OnlineHolidaySources final : public HolidaySources {
public:
    explicit OnlineHolidaySources(holiday_sources::HolidayEndpoints endpoints = {});

    void set_data_dir(const QString& path) override;
    HolidaySettings load_settings() override;
    HolidayYearFetch fetch_year(int year, const QString& source, const HttpGet& http_get) override;
    QString source_label(const QString& key) override;
    HolidaySettings mark_updated(const HolidaySettings& cfg, const QString& source_label, bool ok,
                                 const QString& detail, const std::optional<QDateTime>& now) override;
    // Books only the fields that differ from the stored record, so a stored
    // cadence and values of other types stay as they are; a file that cannot
    // be read is left as it is (see book_settings).
    void save_settings(const HolidaySettings& cfg) override;

    void request_stop() { stopping_ = true; }
    bool stop_requested() const override { return stopping_; }

private:
    holiday_sources::HolidayEndpoints endpoints_;
    std::atomic<bool> stopping_{false};
};

// The market layer's GET as the transport of the holiday requests.
HttpGet holiday_http_get();

} // namespace brindle
