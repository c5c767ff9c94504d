#pragma once
// The HTTP getter of the market data layer, handed to the holiday sources as
// the transport of their requests. Returns the body as text; a failure throws.
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

namespace brindle {

using MonotonicDeadline = std::optional<std::chrono::steady_clock::time_point>;

// url, timeout in seconds (12 by habit), deadline (none), attempts (2), Referer
// (empty: the quote service's default page).
using HttpGet = std::function<QString(const QString& url, double timeout_s, MonotonicDeadline deadline, int retries,
                                      const QString& referer)>;

} // namespace brindle
