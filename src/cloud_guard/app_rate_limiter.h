#pragma once
// The limiter the main window holds: on cloud_guard_file(), switched off when
// the environment variable CLOUD_GUARD_DISABLE is exactly "1".
#include "cloud_guard/cloud_rate_limiter.h"

#include <memory>

namespace brindle::cloud_guard {

bool cloud_guard_disable();
// nullptr when the limiter cannot be created; the caller tries again later.
std::unique_ptr<CloudRateLimiter> make_app_rate_limiter();

} // namespace brindle::cloud_guard
