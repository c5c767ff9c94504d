#pragma once
// Splits a rewritten calculator expression (ASCII operators, names, numbers)
// into tokens. Throws CalcError "非法输入: <c>" for a character outside the
// vocabulary and a plain CalcError for a malformed number.
#include <string>
#include <vector>

namespace brindle {

struct CalcToken {
    enum class Kind { Int, Float, Name, Op, End };
    Kind kind = Kind::End;
    std::string text; // literal digits, the name, or the operator
};

std::vector<CalcToken> calc_tokenize(const std::string& text);

} // namespace brindle
