#pragma once
// Stock codes and frequency labels: free user text to six-digit codes, and
// the minutes of a frequency label ("日线", "5分钟", "5m", "1M" = month...).
// Pure functions, callable from any thread; none of them fails. Texts are
// UTF-8.
#include <optional>
#include <string>
#include <vector>

namespace brindle::bt {

// Minutes of a frequency; 0 for day, week, month and every unknown text.
int freq_minutes(const std::string& freq);
// Whether the text means a minute level, also one no source supplies
// ("10分钟").
bool _is_minute_token(const std::string& freq);
// The digits of the text (Unicode digits kept as they are), at most the
// last six; not padded.
std::string _norm_code(const std::optional<std::string>& s);
// The distinct codes of a free-text list, in first-seen order. Separators:
// white space, "，", "," and "；" (not the ASCII semicolon).
std::vector<std::string> parse_codes(const std::string& text);

} // namespace brindle::bt
