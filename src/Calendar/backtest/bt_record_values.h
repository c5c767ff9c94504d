#pragma once
// Reading the backtest engine's result records the way the result views do:
// every key has a default, numbers may arrive as integers or reals, and a
// value is shown in the plain text form the engine wrote it in.
#include <QString>
#include <optional>

#include "Calendar/core/json_io.h"

namespace brindle {

// The member `key` of an object, or a null value when the record is not an
// object or has no such member.
const Json& bt_member(const Json& record, const char* key);

// The element `index` of an array, or a null value past its end.
const Json& bt_element(const Json& list, std::size_t index);

// A value as a real number the way a lenient reader takes it: numbers, truth
// values and numeric texts (trimmed; "inf" and "nan" included); nullopt for
// anything else.
std::optional<double> bt_to_double(const Json& value);

// A figure of a strategy record: a falsy value (missing, null, 0, "") gives
// 0; a number gives its value; anything else throws std::invalid_argument
// naming the key, since a figure that is not a number cannot be formatted.
double bt_figure(const Json& record, const char* key);

// A value's plain text: a text as is, an integer as its digits, a real in
// the shortest form that reads back the same with at least one decimal
// (10.0, 12.35, 1e+16), true/false as "True"/"False", null as "".
QString bt_value_text(const Json& value);

} // namespace brindle
