#pragma once
// Reading a decimal integer typed by a person: white space around it, an
// optional sign, and any Unicode decimal digits (full-width ones included).
#include <QString>
#include <optional>

namespace brindle::schedule_mode {

// nullopt unless the whole text is one such integer; values past the range
// of long long saturate, which every caller clamps anyway.
std::optional<long long> read_decimal_integer(const QString& text);

} // namespace brindle::schedule_mode
