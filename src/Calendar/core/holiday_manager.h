#pragma once
// The statutory holiday map: the built-in table overlaid with marks fetched
// from the public holiday sources and kept in holidays.json. Lookups run on
// the GUI thread while an online refresh merges on a worker thread; every
// access to the map goes through one lock, and refresh runs never overlap.
#include "Calendar/core/holiday_sources.h"
#include "Calendar/core/http_getter.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/local_clock.h"
#include "Calendar/core/unreadable_file_guard.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace brindle {

// What one run of HolidayManager::refresh_online_run did.
struct HolidayRefreshReport {
    int run = 0;                 // the manager's count of runs, this one included
    bool changed = false;        // a date was added or changed
    bool reached_source = false; // a source gave marks for at least one year
    bool offline = false;        // the offline choice ("local") asked no source
    bool stopped = false;        // ended by its stop test: nothing merged, stored or booked
};

class HolidayManager {
public:
    using RefreshCallback = std::function<void()>;

    // Without sources every online fetch fails as "unavailable".
    explicit HolidayManager(RefreshCallback refresh_callback = {}, std::shared_ptr<HolidaySources> sources = {},
                            HttpGet http_get = {}, LocalClock clock = system_local_now);

    // "休", "班", or nullopt for an ordinary day (or a date in another form).
    std::optional<QString> get_holiday_type(const QString& date_str) const;
    // In memory only, until the next start.
    void add_holiday(const QString& date_str, const QString& holiday_type);
    void remove_holiday(const QString& date_str);

    // The year's checked marks from the configured source, an empty object on
    // failure; sets last_used_source. Does not change the map.
    Json fetch_online_year(int year);
    // Fetches the years (this year and the next by default), merges what
    // differs, stores the online part when it changed, stamps the settings.
    // Returns whether any date was added or changed. With `refresh` the
    // callback runs at the next turn of the calling thread's event loop,
    // unless this manager is gone by then.
    bool refresh_online(const std::optional<std::vector<int>>& years = std::nullopt, bool refresh = true);
    // The same run, told in full; runs are numbered in the order they ran.
    // Once `stop` turns true no further year is asked for, and the run ends
    // without changing the map, holidays.json or the settings.
    HolidayRefreshReport refresh_online_run(const std::optional<std::vector<int>>& years, bool refresh,
                                            const std::function<bool()>& stop = {});

    QString last_used_source() const;
    // The entries holidays.json holds, in their order.
    Json online_part() const;

private:
    void load_cache();
    void save_cache();
    Json checked_marks(const Json& marks, int year) const;

    std::shared_ptr<const RefreshCallback> refresh_callback_; // a queued call holds it weakly
    std::shared_ptr<HolidaySources> sources_;
    HttpGet http_get_;
    LocalClock clock_;
    QString path_;

    mutable std::mutex map_lock_; // holidays_, online_, last_used_source_
    QHash<QString, QString> holidays_;
    Json online_ = Json::object();
    QString last_used_source_;

    std::timed_mutex run_lock_; // one refresh run at a time; also serialises the file writes
    int runs_ = 0;              // under run_lock_
    UnreadableFileGuard file_guard_;
};

} // namespace brindle
