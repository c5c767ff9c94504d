#pragma once
// What the page's files share about the quote table's cells.

namespace brindle {

inline constexpr int kMarketRowHeight = 32;
// The key of the series, size and colours a curve label was last drawn with.
inline constexpr const char* kMarketSparkDrawnProperty = "market_spark_drawn";

} // namespace brindle
