#pragma once
// How the styling code turns stored settings into numbers. The settings file
// may hold a number, a text or anything a download put there; these rules
// decide which forms count.
#include "Calendar/core/json_io.h"
#include "Calendar/core/json_values.h"

#include <QColor>
#include <QString>

#include <optional>

namespace brindle {

// loose_int (Calendar/core/json_values.h), or throws std::runtime_error naming `key`.
long long int_value(const Json& value, const char* key);

// Only a stored integer (or true/false) counts; a text or fraction throws
// std::runtime_error naming `key`.
long long strict_int(const Json& value, const char* key);

// The stored text, or "" for a non-text value.
QString json_text(const Json& value);

// "bold" exactly is bold; anything else is the normal weight.
bool is_bold_weight(const Json& value);

// Round half to even, as the icon geometry needs it.
long long round_half_even(double v);

} // namespace brindle
