#include "cloud_guard/app_rate_limiter.h"

#include "Calendar/core/data_paths.h"

namespace brindle::cloud_guard {

bool CLOUD_GUARD_DISABLE()
{
    return qgetenv("CLOUD_GUARD_DISABLE") == "1";
}

std::unique_ptr<CloudRateLimiter> make_app_rate_limiter()
{
    try {
        return std::make_unique<CloudRateLimiter>(CLOUD_GUARD_FILE(), nullptr, !CLOUD_GUARD_DISABLE());
    } catch (const std::exception&) {
        return nullptr;
    }
}

} // namespace brindle::cloud_guard
