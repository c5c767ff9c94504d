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

// The bars of an answer body (JSON, else MessagePack), read row by row from
// its compact value tree. Throws std::runtime_error for a body that does not
// decode (see answer_tree.h) and when an element cannot be read at all as a
// record of its shape (a number among objects, an object among rows).
BarList decode_answer_bars(const std::string& body);
// Whether a body decodes to a list or map that is not empty; throws like
// decode_answer_bars for one that does not decode.
bool answer_has_values(const std::string& body);
// The bars of an answer already held as JSON, read as decode_answer_bars
// reads the same value.
BarList _normalize_json_rows(const nlohmann::ordered_json& data);

// "日k", "分钟k" or nullopt (weeks, months and every other token; "1M" is a
// month, never the minute table).
std::optional<std::string> _freq_table(const std::string& frequency);
// "日线", "周线", "月线", "1分钟" ... "60分钟", or the text itself.
std::string _freq_level_label(const std::string& frequency);

} // namespace brindle::bt
