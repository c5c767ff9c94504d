#pragma once
// The moment of an automatic installer download: a uniformly drawn second of
// the daily window AUTO_UPDATE_WINDOW (08:00 up to 17:00, local wall clock),
// later today or tomorrow. Plain wall-clock arithmetic: the result's clock
// reading stays inside the window on days when daylight saving changes.
#include <QDateTime>

#include <functional>
#include <optional>

namespace brindle::cloud {

// One draw of a whole number from the closed range [lo, hi], each value
// equally likely.
using RandomSource = std::function<long long(long long lo, long long hi)>;

// Draws from the program's shared generator.
long long shared_random(long long lo, long long hi);

// `now` defaults to the current local time, `rng` to shared_random. Exactly
// one draw is made.
QDateTime auto_update_slot(std::optional<QDateTime> now = std::nullopt, const RandomSource& rng = {});

} // namespace brindle::cloud
