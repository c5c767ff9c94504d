#pragma once
// The column pass of the quote table as arithmetic: the visible columns
// share the viewport width, the pin and delete columns 30 px each, the curve
// column a fifth of the rest, the data columns equal shares.
#include <array>
#include <map>

namespace brindle {

inline constexpr int MARKET_COLUMNS = 10;

// Column -> width for the columns the pass sets; `current` are the widths
// the columns have now (used by the overflow check for untouched columns).
std::map<int, int> market_column_widths(int viewport_width, const std::array<bool, MARKET_COLUMNS>& visible,
                                        const std::array<int, MARKET_COLUMNS>& current = {});

} // namespace brindle
