#pragma once
// Reads a token list as exactly one calculator expression and computes it.
// Grammar, loosest first: expression = term (("+"|"-") term)*; term =
// signed (("*"|"/"|"//") signed)*; signed = ("+"|"-") signed | power;
// power = primary ["**" signed]; primary = number | constant |
// function "(" expression ("," expression)* ")" | "(" expression ")".
// Throws CalcError on anything else, and past the depth bound.
#include "caculator/calc_tokenizer.h"
#include "caculator/calc_value.h"

#include <vector>

namespace brindle {

class CalcParser {
public:
    explicit CalcParser(const std::vector<CalcToken>& tokens) : tokens_(tokens) { }

    CalcValue parse_all();

private:
    CalcValue expression();
    CalcValue term();
    CalcValue signed_operand();
    CalcValue power();
    CalcValue primary();
    CalcValue number(const CalcToken& t);

    const CalcToken& peek() const { return tokens_[pos_]; }
    bool at_op(const char* op) const;
    void expect_op(const char* op);

    const std::vector<CalcToken>& tokens_;
    std::size_t pos_ = 0;
    int depth_ = 0;
};

} // namespace brindle
