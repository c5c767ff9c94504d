#pragma once
// The display text of a calculator result. Integers: all their digits (past
// the digit bound: throws). Doubles: a whole value below 1e16 as a whole
// number, else "%.10g"; infinity and not-a-number throw. Complex numbers:
// "(re+imj)" with the shortest round-trip digits of each part, or "imj" when
// the real part is +0.
#include "caculator/calc_value.h"

#include <string>

namespace brindle {

std::string calc_result_text(const CalcValue& v);
// Shortest text that reads back as `d`: positional for decimal exponents
// -4..15, else with an exponent of at least two digits; no trailing ".0".
std::string calc_shortest_double_text(double d);

} // namespace brindle
