#pragma once
// One cell value of a workbook, as the reader delivers and the writer takes it.
// A date or date-time cell reads as a QDateTime, a time-of-day cell as a QTime;
// error cells (#DIV/0! …) read as their text.
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <variant>
#include <vector>

namespace brindle {

using XlsxValue = std::variant<std::monostate, QString, std::int64_t, double, bool, QDateTime, QTime>;
using XlsxRow = std::vector<XlsxValue>;

inline bool xlsx_is_empty(const XlsxValue& value)
{
    return std::holds_alternative<std::monostate>(value);
}

} // namespace brindle
