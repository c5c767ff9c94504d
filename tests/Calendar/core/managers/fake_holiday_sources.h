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

    std::map<int, HolidayYearFetch> years;  // a year absent here delivers nothing
    HolidaySettings stored;
    std::vector<Stamp> stamps;
    std::vector<std::pair<int, QString>> fetches;
    bool fetch_throws = false;
    bool save_throws = false;
    bool http_get_seen = false;

    void set_data_dir(const QString&) override {}
    HolidaySettings load_settings() override { return stored; }

    HolidayYearFetch fetch_year(int year, const QString& source, const MarketHttpGet& http_get) override
    {
        std::lock_guard<std::mutex> guard(lock_);
        fetches.emplace_back(year, source);
        http_get_seen = static_cast<bool>(http_get);
        if (fetch_throws)
            throw std::runtime_error("network down");
        if (source == QLatin1String("local"))
            return {Json::object(), QStringLiteral("local")};
        const auto it = years.find(year);
        return it == years.end() ? HolidayYearFetch{} : it->second;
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
        stamps.push_back({label, ok, detail});
        HolidaySettings stamped = cfg;
        stamped.last_result = detail;
        if (ok)
            stamped.last_source = label;
        return stamped;
    }

    void save_settings(const HolidaySettings& cfg) override
    {
        if (save_throws)
            throw std::runtime_error("disk full");
        stored = cfg;
    }

private:
    std::mutex lock_;
};

} // namespace brindle::test
