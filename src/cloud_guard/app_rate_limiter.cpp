#include "cloud_guard/app_rate_limiter.h"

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
        return nullptr;
    }
}

} // namespace brindle::cloud_guard
