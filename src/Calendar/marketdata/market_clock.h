#pragma once
// The clocks of the market layer, taken from the transport in use so that
// tests drive cool-downs, log stamps and ages with one hand-set clock.
#include <chrono>

namespace brindle {

// Monotonic now (deadlines and budgets).
std::chrono::steady_clock::time_point market_steady_now();
// Wall clock in seconds since 1970 (cool-downs, stamps, ages).
double market_wall_now();
// Whole milliseconds since 1970, the "_t=" and "_=" values of requests.
long long market_wall_ms();

} // namespace brindle
