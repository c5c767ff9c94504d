#pragma once
// What a cell's number format makes of its number: a plain number, a date or
// date-time, a time of day, or an elapsed duration ([h]:mm and the like).
#include <QString>

namespace brindle {

enum class XlsxNumberKind { Number, DateTime, Time, Duration };

// `builtin_id` is the numFmtId; `code` is the custom format code for that id,
// empty for built-in formats.
XlsxNumberKind xlsx_number_kind(int builtin_id, const QString& code);

} // namespace brindle
