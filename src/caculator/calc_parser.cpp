#include "caculator/calc_parser.h"

#include "caculator/calc_error.h"
#include "caculator/calc_functions.h"
#include "caculator/calc_limits.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace brindle {

namespace calc_parser_detail {

// Numbers are read in the C locale whatever the program's locale is.
double parse_c_double(const std::string& text)
{
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(text.c_str(), nullptr, c_locale);
}

// One level of the recursive descent, released on every exit.
class DepthGuard {
public:
    explicit DepthGuard(int& depth) : depth_(depth)
    {
        if (++depth_ > calc_limits::kMaxDepth)
            throw CalcError("nesting too deep");
    }
    ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& depth_;
};

} // namespace calc_parser_detail

using namespace calc_parser_detail;

bool CalcParser::at_op(const char* op) const
{
    return peek().kind == CalcToken::Kind::Op && peek().text == op;
}

void CalcParser::expect_op(const char* op)
{
    if (!at_op(op))
        throw CalcError("syntax error");
    ++pos_;
}

CalcValue CalcParser::parse_all()
{
    CalcValue v = expression();
    if (peek().kind != CalcToken::Kind::End)
        throw CalcError("syntax error");
    return v;
}

CalcValue CalcParser::expression()
{
    CalcValue v = term();
    while (at_op("+") || at_op("-")) {
        const bool plus = peek().text == "+";
        ++pos_;
        CalcValue rhs = term();
        v = plus ? v + rhs : v - rhs;
    }
    return v;
}

CalcValue CalcParser::term()
{
    CalcValue v = signed_operand();
    while (at_op("*") || at_op("/") || at_op("//")) {
        const std::string op = peek().text;
        ++pos_;
        CalcValue rhs = signed_operand();
        if (op == "*")
            v = v * rhs;
        else if (op == "/")
            v = v / rhs;
        else
            v = CalcValue::floor_div(v, rhs);
    }
    return v;
}

// Every nesting (parentheses, calls, signs, power exponents) passes here, so
// this one guard bounds the recursion.
CalcValue CalcParser::signed_operand()
{
    DepthGuard guard(depth_);
    if (at_op("+")) {
        ++pos_;
        return signed_operand();
    }
    if (at_op("-")) {
        ++pos_;
        return -signed_operand();
    }
    return power();
}

CalcValue CalcParser::power()
{
    CalcValue base = primary();
    if (!at_op("**"))
        return base;
    ++pos_;
    const CalcValue exponent = signed_operand();
    return CalcValue::power(base, exponent);
}

CalcValue CalcParser::number(const CalcToken& t)
{
    if (t.kind == CalcToken::Kind::Int) {
        if (t.text.size() > calc_limits::kMaxIntDigits)
            throw CalcError("integer literal too long");
        return CalcValue(mpz_class(t.text, 10));
    }
    return CalcValue(parse_c_double(t.text));
}

CalcValue CalcParser::primary()
{
    const CalcToken t = peek();
    if (t.kind == CalcToken::Kind::Int || t.kind == CalcToken::Kind::Float) {
        ++pos_;
        return number(t);
    }
    if (t.kind == CalcToken::Kind::Name) {
        const CalcName* name = calc_find_name(t.text);
        if (!name)
            throw CalcError("非法输入: " + t.text);
        ++pos_;
        if (name->is_constant)
            return calc_constant(t.text);
        expect_op("(");
        std::vector<CalcValue> args;
        args.push_back(expression());
        while (at_op(",")) {
            ++pos_;
            args.push_back(expression());
        }
        expect_op(")");
        if (int(args.size()) < name->min_args || int(args.size()) > name->max_args)
            throw CalcError("wrong number of arguments");
        return calc_call(t.text, args);
    }
    if (at_op("(")) {
        ++pos_;
        CalcValue v = expression();
        expect_op(")");
        return v;
    }
    throw CalcError("syntax error");
}

} // namespace brindle
