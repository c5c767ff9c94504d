#pragma once
// Lenient readings of values that the cloud service sends.
#include "Calendar/core/json_io.h"

#include <QString>

#include <optional>

namespace brindle::cloud {

// An integer the way the service's numbers are read: a missing, null, false,
// 0 or empty value gives 0; a number is truncated toward zero; a text of
// digits (blanks around allowed) gives its number. nullopt for anything else.
std::optional<long long> json_to_int(const Json& value);
// As json_to_int, but throws std::runtime_error naming the value.
long long json_to_int_or_throw(const Json& value);

// The member of an object, or null when the value is no object or lacks it.
Json member_or_null(const Json& object, const char* key);
// The value itself, or an empty object when it is not truthy.
Json object_or_empty(const Json& value);
// A member's text trimmed at both ends; empty when missing or not a text.
QString trimmed_text(const Json& object, const char* key);

} // namespace brindle::cloud
