#pragma once
// Holiday sources for tests: scripted marks per year, recorded settings stamps.
#include "Calendar/core/holiday_sources.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace brindle::test {

class FakeHolidaySources : public HolidaySources {
public:
    struct Stamp {
        QString label;
        bool ok;
        QString detail;
    };

    std::map<int, HolidayYearFetch> years_; // a year absent here delivers nothing
    HolidaySettings stored_;
    std::vector<Stamp> stamps_;
    std::vector<std::pair<int, QString>> fetches_;
    bool fetch_throws_ = false;
    bool save_throws_ = false;
    bool http_get_seen_ = false;

    void set_data_dir(const QString&) override { }
    HolidaySettings load_settings() override { return stored_; }

    HolidayYearFetch fetch_year(int year, const QString& source, const HttpGet& http_get) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        fetches_.emplace_back(year, source);
        http_get_seen_ = static_cast<bool>(http_get);
        if (fetch_throws_)
            throw std::runtime_error("network down");
        if (source == QLatin1String("local"))
            return {Json::object(), QStringLiteral("local")};
        const auto it = years_.find(year);
        return it == years_.end() ? HolidayYearFetch{} : it->second;
    }

    QString source_label(const QString& key) override
    {
        if (key.isEmpty())
            return QStringLiteral("无");
        return key == QLatin1String("tencent") ? QStringLiteral("腾讯节假日") : key;
    }

    HolidaySettings mark_updated(const HolidaySettings& cfg, const QString& label, bool ok, const QString& detail,
                                 const std::optional<QDateTime>&) override
    {
        stamps_.push_back({label, ok, detail});
        HolidaySettings stamped = cfg;
        stamped.last_result = detail;
        if (ok)
            stamped.last_source = label;
        return stamped;
    }

    void save_settings(const HolidaySettings& cfg) override
    {
        if (save_throws_)
            throw std::runtime_error("disk full");
        stored_ = cfg;
    }

private:
    std::mutex lock_;
};

} // namespace brindle::test
