#pragma once
// Reading the fields of a custom festival record: a field the record's kind
// needs and does not have is an error the caller reports, never a default.
#include "Calendar/core/json_io.h"

namespace brindle {

// Throws std::invalid_argument when the member is missing.
const Json& festival_field(const Json& record, const char* key);
// Throws std::invalid_argument when the member is missing or not a whole number.
long long festival_number(const Json& record, const char* key);
// A missing member counts as false.
bool festival_flag(const Json& record, const char* key);

} // namespace brindle
