#include "cloud_guard/app_rate_limiter.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"

namespace brindle::cloud_guard {

bool cloud_guard_disable()
{
    return qgetenv("CLOUD_GUARD_DISABLE") == "1";
}

std::unique_ptr<CloudRateLimiter> make_app_rate_limiter()
{
    try {
        return std::make_unique<CloudRateLimiter>(cloud_guard_file(), nullptr, !cloud_guard_disable());
    } catch (const std::exception&) {
        _log_exc_once(QStringLiteral("make_app_rate_limiter"));
        return nullptr;
    }
}

} // namespace brindle::cloud_guard
