#pragma once
// How deep outside JSON may nest. Writers and copies of values recurse once
// per level, so a reply nested 100,000 deep would exhaust the stack: such
// text is refused before it is parsed (parse_json_bytes refuses it too), and
// the writer refuses values deeper than the limit.
#include "Calendar/core/json_io.h"

#include <string>
#include <string_view>

namespace brindle {

constexpr int kMaxJsonDepth = 256;

// True when the text opens more than kMaxJsonDepth arrays or objects at once
// (brackets inside texts do not count).
bool json_nesting_too_deep(std::string_view bytes);

// Json::parse without exceptions (a leading byte-order mark is skipped); a
// discarded value also for nesting deeper than kMaxJsonDepth.
Json parse_json_text(const std::string& text);

} // namespace brindle
