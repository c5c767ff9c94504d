#pragma once
// Reading the loosely typed values of the public K-line services: numbers
// that may come as text, dates as digits inside any text.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace brindle::bt {

// The text form of a value: a string as it is, anything else as JSON.
std::string value_text(const nlohmann::ordered_json& value);
// A finite number from a number or a numeric text (blanks around allowed);
// nullopt otherwise. NaN and infinity are no prices.
std::optional<double> finite_number(const nlohmann::ordered_json& value);
std::optional<double> finite_number_text(const std::string& text);
// Whether a value is empty in the loose sense: null, false, 0, "", [] or {}.
bool loosely_empty(const nlohmann::ordered_json& value);
// The ASCII decimal digits of a text, in order.
std::string decimal_digits(const std::string& text);
// The first (up to) eight digits of a text as one integer; 0 when none.
std::int64_t leading_day_int(const std::string& text);
// The comma-separated fields of a record, empty ones kept.
std::vector<std::string> split_commas(const std::string& record);
// Today's local calendar date as YYYYMMDD (on the engine clock).
std::int64_t _today_ymd_int();
// The day of a stamp: itself when it has at most 8 digits, else stamp / 10000.
std::int64_t stamp_day(std::int64_t stamp);

} // namespace brindle::bt
