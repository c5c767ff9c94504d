#pragma once
// Display texts of sizes and times, and the index's time unit.
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>

namespace brindle {

// Ordered longest unit text first, so "B" is tried after "KB".."PB".
inline constexpr std::array<std::pair<const char*, double>, 6> _SIZE_UNIT_SCALE = {{{"PB", 1125899906842624.0},
                                                                                    {"TB", 1099511627776.0},
                                                                                    {"GB", 1073741824.0},
                                                                                    {"MB", 1048576.0},
                                                                                    {"KB", 1024.0},
                                                                                    {"B", 1.0}}};

// "1023 B", "1.5 KB" ... "1.0 PB"; empty text when `size` is no integer
// (a double is truncated, a text must hold a decimal integer).
QString _format_size(const QVariant& size);
QString _format_size(std::int64_t size);

// Local "%Y-%m-%d %H:%M"; empty for 0, no value or a time the platform cannot show.
QString _format_mtime(std::optional<double> ts);

// A size text back to bytes ("1.5 MB", "1,024 B", "12"); 0.0 when unreadable.
double _parse_size_text(const std::optional<QString>& text);

// Seconds to integer milliseconds, truncated; 0 when `ts` is no finite number.
std::int64_t _ms(double ts);
std::int64_t _ms(const QVariant& ts);

} // namespace brindle
