#pragma once
// The one guard of all manual cloud uploads and downloads: once 10 happened
// within the rolling hour only one per 10 minutes is allowed, once 20 happened
// today only one per hour. The hits survive restarts in cloud_rate_limit.json;
// after construction the calling thread never touches the disk.
#include "cloud_guard/rate_limit_saver.h"
#include "cloud_guard/rate_limit_types.h"

#include <QString>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace brindle {

namespace cloud_guard {
inline constexpr int HOUR_WINDOW = 3600;
inline constexpr int HOUR_LIMIT = 10;
inline constexpr int DAY_LIMIT = 20;
inline constexpr int COOL_MINOR = 600;
inline constexpr int COOL_MAJOR = 3600;
inline constexpr int KEEP_SECONDS = 172800;
inline constexpr const char* STATE_FILE_NAME = "cloud_rate_limit.json";

// The data folder the limiter uses when it is given no path.
QString _default_data_dir();
} // namespace cloud_guard

class CloudRateLimiter {
public:
    using Clock = std::function<double()>; // epoch seconds

    explicit CloudRateLimiter(const QString& path = QString(), Clock clock = nullptr, bool enabled = true);
    CloudRateLimiter(const CloudRateLimiter&) = delete;
    CloudRateLimiter& operator=(const CloudRateLimiter&) = delete;

    RateCheckResult check(std::optional<double> now = std::nullopt);
    void commit(std::optional<double> now = std::nullopt);
    RateStats stats(std::optional<double> now = std::nullopt);
    void reset();

    // Blocks until the background saves have reached the disk.
    void wait_for_saves() { saver_.wait_idle(); }
    QString path() const { return path_; }
    std::vector<double> hits() const;

    static double _day_start(double now);

private:
    void _load();
    void _persist_async();
    void _trim(double now); // caller holds lock_

    Clock clock_;
    bool enabled_;
    mutable std::mutex lock_;
    QString path_;
    std::vector<double> hits_;
    RateLimitSaver saver_;
};

} // namespace brindle
