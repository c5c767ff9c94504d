#include "cloud_guard/cloud_rate_limiter.h"

#include "Calendar/core/atomic_file.h"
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
    : _clock(clock ? std::move(clock) : Clock(wall_clock))
    , _enabled(enabled)
{
    if (!path.isEmpty()) {
        _path = path;
    } else {
        try {
            _path = QDir(cloud_guard::_default_data_dir()).filePath(QString::fromLatin1(cloud_guard::STATE_FILE_NAME));
        } catch (const std::exception&) {
            _path = QString::fromLatin1(cloud_guard::STATE_FILE_NAME);
        }
    }
    _load();
}

void CloudRateLimiter::_load()
{
    bool ok = false;
    const QByteArray bytes = read_file_bytes(_path, &ok);
    if (ok) {
        if (auto state = parse_json_bytes(bytes.toStdString())) {
            if (state->is_object() && state->contains("hits") && (*state)["hits"].is_array()) {
                for (const Json& item : (*state)["hits"]) {
                    if (!item.is_number())
                        continue;
                    const double t = item.get<double>();
                    if (t > 0 && std::isfinite(t))
                        _hits.push_back(t);
                }
                std::sort(_hits.begin(), _hits.end());
            }
        }
    }
    _trim(_clock());
}

void CloudRateLimiter::_trim(double now)
{
    std::erase_if(_hits, [now](double t) { return now - t > cloud_guard::KEEP_SECONDS; });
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
    const double t_now = now ? *now : _clock();
    const double day_start = _day_start(t_now);
    std::lock_guard<std::mutex> guard(_lock);
    _trim(t_now);
    RateStats stat;
    for (double t : _hits) {
        if (t_now - t < cloud_guard::HOUR_WINDOW)
            ++stat.hour;
        if (t >= day_start)
            ++stat.day;
    }
    stat.last = _hits.empty() ? 0.0 : _hits.back();
    return stat;
}

RateCheckResult CloudRateLimiter::check(std::optional<double> now)
{
    if (!_enabled)
        return RateCheckResult{};
    const double t_now = now ? *now : _clock();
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
    if (!_enabled)
        return;
    const double t_now = now ? *now : _clock();
    {
        std::lock_guard<std::mutex> guard(_lock);
        _hits.push_back(t_now);
        std::sort(_hits.begin(), _hits.end());
        _trim(t_now);
    }
    _persist_async();
}

void CloudRateLimiter::reset()
{
    {
        std::lock_guard<std::mutex> guard(_lock);
        _hits.clear();
    }
    _persist_async();
}

std::vector<double> CloudRateLimiter::hits() const
{
    std::lock_guard<std::mutex> guard(_lock);
    return _hits;
}

void CloudRateLimiter::_persist_async()
{
    saver_.submit(_path, hits());
}

} // namespace brindle
