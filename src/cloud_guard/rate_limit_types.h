#pragma once
// Counts and decisions of the upload / download rate limiter.
#include <string>

namespace brindle {

struct RateStats {
    int hour = 0;      // hits within the rolling hour
    int day = 0;       // hits since local midnight
    double last = 0.0; // latest hit, 0.0 when none
};

struct RateCheckResult {
    bool allowed = true;
    int wait_seconds = 0;       // 0 when allowed, at least 1 when refused
    std::string level = "free"; // "free", "hour" or "day"
    RateStats stat;
};

} // namespace brindle
