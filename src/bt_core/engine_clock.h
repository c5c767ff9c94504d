#pragma once
// The wall clock and the pause of the engine, replaceable for tests so that
// silences, cache lifetimes and token expiry are checked without waiting.
#include <functional>

namespace brindle::bt {

// Seconds since 1970 with fraction.
double wall_seconds();
// Blocks the calling thread for `seconds`.
void pause_seconds(double seconds);

// Replaces the clock and the pause; empty functions restore the real clock
// and sleep.
void set_engine_clock(std::function<double()> now, std::function<void(double)> pause);

} // namespace brindle::bt
