#pragma once
// Reading loosely typed fields of the JSON stores the way the records were
// written: whole numbers, truth values and texts for messages.
#include "Calendar/core/json_io.h"

#include <QString>
#include <optional>

namespace brindle {

// A JSON integer; floats, booleans, texts and null are not whole numbers.
std::optional<long long> json_whole_number(const Json& value);

// A whole number the loose way: integers as they are, other numbers
// truncated toward zero, true/false as 1/0, a text only when it spells an
// integer (blanks around it allowed). nullopt for anything else and for a
// number outside the range of long long.
std::optional<long long> loose_int(const Json& value);

// A stored number (truncated) or numeric text as a whole number; anything
// else, and a number beyond int, gives the fallback, so one hand-edited
// setting cannot stop a redraw.
int json_int_or(const Json& value, int fallback);

// false, null, 0, "" and empty containers are false; everything else true.
bool json_truthy(const Json& value);

// Text as a message shows it: a JSON text without quotes, anything else in
// its compact JSON form.
QString json_display_text(const Json& value);

// The member as text when it is a JSON text, else nullopt (missing, null or
// another type).
std::optional<QString> json_member_text(const Json& record, const char* key);

} // namespace brindle
