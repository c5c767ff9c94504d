#pragma once
// Decoded Tickvault answers to bars, and the server's names for frequencies.
// An answer is a list of objects (keys in any letter case), a list of
// positional rows (date, open, high, low, close, volume, amount), a list of
// [key, record] pairs, or an object whose first list-valued member holds one
// of these. Every shape keeps a row only when its date is a number or a
// text of digits and its close a finite number above 0. Pure functions.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "bt_core/bar_record.h"

namespace brindle::bt {

// Throws std::runtime_error only when an element cannot be read at all as a
// record of its shape (a number among objects, an object among rows).
BarList _normalize_json_rows(const nlohmann::ordered_json& data);

// "日k", "分钟k" or nullopt (weeks, months and every other token; "1M" is a
// month, never the minute table).
std::optional<std::string> _freq_table(const std::string& frequency);
// "日线", "周线", "月线", "1分钟" ... "60分钟", or the text itself.
std::string _freq_level_label(const std::string& frequency);

// A JSON body, else a MessagePack body, in the one JSON model. Throws
// std::runtime_error for bytes that are neither (also for truncated bodies
// and declared lengths beyond the body).
nlohmann::ordered_json decode_answer(const std::string& body);

}  // namespace brindle::bt
