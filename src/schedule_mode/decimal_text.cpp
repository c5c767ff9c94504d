#include "schedule_mode/decimal_text.h"

#include <limits>

namespace brindle::schedule_mode {

std::optional<long long> read_decimal_integer(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < trimmed.size() && (trimmed[at] == QLatin1Char('+') || trimmed[at] == QLatin1Char('-'))) {
        negative = trimmed[at] == QLatin1Char('-');
        ++at;
    }
    if (at >= trimmed.size())
        return std::nullopt;
    constexpr long long limit = std::numeric_limits<long long>::max() / 10 - 9;
    long long value = 0;
    for (; at < trimmed.size(); ++at) {
        const QChar ch = trimmed[at];
        if (ch.category() != QChar::Number_DecimalDigit)
            return std::nullopt;
        if (value < limit)
            value = value * 10 + ch.digitValue();
    }
    return negative ? -value : value;
}

} // namespace brindle::schedule_mode
