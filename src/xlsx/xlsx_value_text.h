#pragma once
// The text of a cell value in the forms Python's str() gives the values a
// workbook reader delivers: 42, 5.0, 1e-05, 1.5e+16, True, 2024-01-31
// 00:00:00, 08:30:15.250000, 1 day, 2:03:04, and error cells as "#N/A".
#include "xlsx/xlsx_value.h"

namespace brindle {

QString xlsx_value_text(const XlsxValue& value);

// repr() of a double: shortest round trip, ".0" on whole values, exponent
// form below 1e-4 and from 1e16 on.
QString xlsx_float_text(double value);

} // namespace brindle
