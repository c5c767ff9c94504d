#include "cloud_guard/cloud_rate_limiter.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/json_io.h"

#include <QDateTime>
#include <QDir>
#include <algorithm>
#include <cmath>
#include <ctime>

namespace brindle {

QString cloud_guard::_default_data_dir()
{
    return data_dir();
}

namespace {

double wall_clock()
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

CloudRateLimiter::CloudRateLimiter(const QString& path, Clock clock, bool enabled)
    : clock_(clock ? std::move(clock) : Clock(wall_clock)), enabled_(enabled)
{
    if (!path.isEmpty()) {
        path_ = path;
    } else {
        try {
            path_ = QDir(cloud_guard::_default_data_dir()).filePath(QString::fromLatin1(cloud_guard::STATE_FILE_NAME));
        } catch (const std::exception&) {
            _log_exc_once(QStringLiteral("CloudRateLimiter.data_dir"));
            path_ = QString::fromLatin1(cloud_guard::STATE_FILE_NAME);
        }
    }
    _load();
}

void CloudRateLimiter::_load()
{
    bool ok = false;
    const QByteArray bytes = read_file_bytes(path_, &ok, kDataFileMaxBytes);
    if (ok) {
        if (auto state = parse_json_bytes(bytes.toStdString())) {
            if (state->is_object() && state->contains("hits") && (*state)["hits"].is_array()) {
                for (const Json& item : (*state)["hits"]) {
                    if (!item.is_number())
                        continue;
                    const double t = item.get<double>();
                    if (t > 0 && std::isfinite(t))
                        hits_.push_back(t);
                }
                std::sort(hits_.begin(), hits_.end());
            }
        }
    }
    _trim(clock_());
}

void CloudRateLimiter::_trim(double now)
{
    std::erase_if(hits_, [now](double t) { return now - t > cloud_guard::KEEP_SECONDS; });
}

double CloudRateLimiter::_day_start(double now)
{
    if (!std::isfinite(now) || std::fabs(now) > 1e15)
        return now - 86400;
    const std::time_t seconds = static_cast<std::time_t>(std::floor(now));
    std::tm local{};
    if (!localtime_r(&seconds, &local))
        return now - 86400;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    local.tm_isdst = -1;
    const std::time_t midnight = std::mktime(&local);
    if (midnight == static_cast<std::time_t>(-1))
        return now - 86400;
    return static_cast<double>(midnight);
}

RateStats CloudRateLimiter::stats(std::optional<double> now)
{
    const double t_now = now ? *now : clock_();
    const double day_start = _day_start(t_now);
    std::lock_guard<std::mutex> guard(lock_);
    _trim(t_now);
    RateStats stat;
    for (double t : hits_) {
        if (t_now - t < cloud_guard::HOUR_WINDOW)
            ++stat.hour;
        if (t >= day_start)
            ++stat.day;
    }
    stat.last = hits_.empty() ? 0.0 : hits_.back();
    return stat;
}

RateCheckResult CloudRateLimiter::check(std::optional<double> now)
{
    if (!enabled_)
        return RateCheckResult{};
    const double t_now = now ? *now : clock_();
    const RateStats stat = stats(t_now);
    std::string level;
    int spacing = 0;
    if (stat.day >= cloud_guard::DAY_LIMIT) {
        level = "day";
        spacing = cloud_guard::COOL_MAJOR;
    } else if (stat.hour >= cloud_guard::HOUR_LIMIT) {
        level = "hour";
        spacing = cloud_guard::COOL_MINOR;
    } else {
        return RateCheckResult{true, 0, "free", stat};
    }
    const double elapsed = stat.last != 0.0 ? t_now - stat.last : spacing;
    if (elapsed >= spacing)
        return RateCheckResult{true, 0, level, stat};
    const double wait = std::floor(spacing - elapsed + 0.999);
    return RateCheckResult{false, std::max(1, static_cast<int>(wait)), level, stat};
}

void CloudRateLimiter::commit(std::optional<double> now)
{
    if (!enabled_)
        return;
    const double t_now = now ? *now : clock_();
    {
        std::lock_guard<std::mutex> guard(lock_);
        hits_.push_back(t_now);
        std::sort(hits_.begin(), hits_.end());
        _trim(t_now);
    }
    _persist_async();
}

void CloudRateLimiter::reset()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        hits_.clear();
    }
    _persist_async();
}

std::vector<double> CloudRateLimiter::hits() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return hits_;
}

void CloudRateLimiter::_persist_async()
{
    saver_.submit(path_, hits());
}

} // namespace brindle
