#pragma once
// The closed table of the 13 names an expression may use (functions and the
// two constants) and their meanings. Nothing outside this table can be
// reached from an expression.
#include "caculator/calc_value.h"

#include <string>
#include <vector>

namespace brindle {

struct CalcName {
    const char* name;
    bool is_constant;
    int min_args;
    int max_args;
};

// Table order: sin, cos, tan, log, ln, sqrt, factorial, abs, pi, e, root,
// pow, radians. Null when `name` is not one of them.
const CalcName* calc_find_name(const std::string& name);
const std::vector<CalcName>& calc_names();

CalcValue calc_constant(const std::string& name);
// Applies a function of the table to arguments whose count already fits it.
CalcValue calc_call(const std::string& name, const std::vector<CalcValue>& args);

} // namespace brindle
