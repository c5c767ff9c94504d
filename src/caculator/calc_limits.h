#pragma once
// Bounds that keep one evaluation short on the GUI thread. Beyond any of
// them the evaluation fails instead of running on.
#include <cstddef>

namespace brindle::calc_limits {

// Digits of an integer literal and of an integer result (also the limit a
// Python integer has on its decimal text).
inline constexpr std::size_t kMaxIntDigits = 4300;
// Bits of any intermediate exact integer; powers and factorials are
// estimated against it before they are computed.
inline constexpr double kMaxIntBits = 65536.0;
// Active levels of the recursive descent: parentheses, calls, signs and
// power exponents each take one.
inline constexpr int kMaxDepth = 200;
// Characters of one expression text.
inline constexpr std::size_t kMaxTextLength = 20000;

} // namespace brindle::calc_limits
