#pragma once
// The refusal text shown when the rate limiter turns an upload or download away.
#include "cloud_guard/rate_limit_types.h"

#include <QString>

namespace brindle::cloud_guard {

QString _fmt_wait(double sec);
QString build_message(const std::string& level, double wait, const RateStats& stat);

} // namespace brindle::cloud_guard
