#pragma once
// One cell value of a workbook, as the reader delivers and the writer takes it.
// A date or date-time cell reads as a QDateTime, a time-of-day cell as a QTime;
// error cells (#DIV/0! …) read as their text. A number with an elapsed-time
// format ([h]:mm:ss) reads as an XlsxDuration when the reader is asked for it.
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <variant>
#include <vector>

namespace brindle {

// A span of time in days, as an elapsed-time cell stores it.
struct XlsxDuration {
    double days = 0;
    bool operator==(const XlsxDuration&) const = default;
};

using XlsxValue = std::variant<std::monostate, QString, std::int64_t, double, bool, QDateTime, QTime, XlsxDuration>;
using XlsxRow = std::vector<XlsxValue>;

inline bool xlsx_is_empty(const XlsxValue& value)
{
    return std::holds_alternative<std::monostate>(value);
}

} // namespace brindle
