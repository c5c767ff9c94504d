#include "caculator/calc_functions.h"

#include "caculator/calc_error.h"
#include "caculator/calc_limits.h"

#include <cmath>
#include <cstdint>

namespace brindle {

namespace calc_functions_detail {

constexpr double kPi = 3.141592653589793;
constexpr double kE = 2.718281828459045;

double real_arg(const CalcValue& v)
{
    if (v.is_complex())
        throw CalcError("complex argument");
    return v.to_double();
}

// A one-argument real function: an infinite argument or a not-a-number
// result from a number fails, as a domain error.
double checked_real(double x, double r)
{
    if (std::isnan(r) && !std::isnan(x))
        throw CalcError("math domain error");
    if (std::isinf(r) && std::isfinite(x))
        throw CalcError("math range error");
    return r;
}

double trig(const CalcValue& v, double (*fn)(double))
{
    const double x = real_arg(v);
    if (std::isinf(x))
        throw CalcError("math domain error");
    return checked_real(x, fn(x));
}

double log_of_double(double x, double (*fn)(double))
{
    if (std::isnan(x))
        return x;
    if (!(x > 0.0))
        throw CalcError("math domain error");
    return fn(x);
}

// Logarithm of any value; integers of any size, through their mantissa
// and binary exponent when they lie beyond the double range.
double log_of(const CalcValue& v, double (*fn)(double))
{
    if (v.is_complex())
        throw CalcError("complex argument");
    if (v.is_double())
        return log_of_double(v.as_double(), fn);
    const mpz_class& i = v.as_int();
    if (i <= 0)
        throw CalcError("math domain error");
    const std::size_t bits = mpz_sizeinbase(i.get_mpz_t(), 2);
    if (bits <= 1000) {
        const double d = calc_int_to_double(i);
        if (std::isfinite(d))
            return fn(d);
    }
    mpz_class top = i;
    const long drop = long(bits) - 64;
    const bool inexact = mpz_scan1(top.get_mpz_t(), 0) < mp_bitcnt_t(drop);
    mpz_fdiv_q_2exp(top.get_mpz_t(), top.get_mpz_t(), mp_bitcnt_t(drop));
    if (inexact)
        mpz_setbit(top.get_mpz_t(), 0);
    std::uint64_t word = 0;
    mpz_export(&word, nullptr, -1, sizeof(word), 0, 0, top.get_mpz_t());
    const double mantissa = std::ldexp(double(word), -64); // in [0.5, 1]
    return fn(mantissa) + fn(2.0) * double(bits);
}

double log_quotient(const CalcValue& x, const CalcValue& base)
{
    const double num = log_of(x, std::log);
    const double den = log_of(base, std::log);
    if (den == 0.0)
        throw CalcError("division by zero");
    return num / den;
}

bool equals_ten(const CalcValue& v)
{
    if (v.is_int())
        return v.as_int() == 10;
    if (v.is_double())
        return v.as_double() == 10.0;
    return v.as_complex() == CalcValue::Complex(10.0, 0.0);
}

CalcValue factorial(const CalcValue& v)
{
    if (!v.is_int())
        throw CalcError("factorial of a non-integer");
    const mpz_class& n = v.as_int();
    if (n < 0)
        throw CalcError("factorial of a negative number");
    // Estimate the size from lgamma before computing anything.
    if (!n.fits_ulong_p() || n > 1000000)
        throw CalcError("integer too large");
    const unsigned long un = n.get_ui();
    calc_check_int_bits(std::lgamma(double(un) + 1.0) / std::log(2.0));
    mpz_class r;
    mpz_fac_ui(r.get_mpz_t(), un);
    return CalcValue(std::move(r));
}

CalcValue absolute(const CalcValue& v)
{
    if (v.is_int())
        return CalcValue(mpz_class(abs(v.as_int())));
    if (v.is_double())
        return CalcValue(std::fabs(v.as_double()));
    const CalcValue::Complex c = v.as_complex();
    const double r = std::hypot(c.real(), c.imag());
    if (std::isinf(r) && std::isfinite(c.real()) && std::isfinite(c.imag()))
        throw CalcError("absolute value too large");
    return CalcValue(r);
}

} // namespace calc_functions_detail

const std::vector<CalcName>& calc_names()
{
    static const std::vector<CalcName> names = {
        {"sin", false, 1, 1},     {"cos", false, 1, 1},  {"tan", false, 1, 1},       {"log", false, 1, 2},
        {"ln", false, 1, 2},      {"sqrt", false, 1, 1}, {"factorial", false, 1, 1}, {"abs", false, 1, 1},
        {"pi", true, 0, 0},       {"e", true, 0, 0},     {"root", false, 2, 2},      {"pow", false, 2, 2},
        {"radians", false, 1, 1},
    };
    return names;
}

const CalcName* calc_find_name(const std::string& name)
{
    for (const CalcName& n : calc_names())
        if (name == n.name)
            return &n;
    return nullptr;
}

CalcValue calc_constant(const std::string& name)
{
    using namespace calc_functions_detail;
    return CalcValue(name == "pi" ? kPi : kE);
}

CalcValue calc_call(const std::string& name, const std::vector<CalcValue>& args)
{
    using namespace calc_functions_detail;
    const CalcValue& x = args.at(0);
    if (name == "sin")
        return CalcValue(trig(x, std::sin));
    if (name == "cos")
        return CalcValue(trig(x, std::cos));
    if (name == "tan")
        return CalcValue(trig(x, std::tan));
    if (name == "log") {
        if (args.size() == 1 || equals_ten(args[1]))
            return CalcValue(log_of(x, std::log10));
        return CalcValue(log_quotient(x, args[1]));
    }
    if (name == "ln")
        return CalcValue(args.size() == 1 ? log_of(x, std::log) : log_quotient(x, args[1]));
    if (name == "sqrt") {
        const double d = real_arg(x);
        if (d < 0.0)
            throw CalcError("math domain error");
        return CalcValue(std::sqrt(d));
    }
    if (name == "factorial")
        return factorial(x);
    if (name == "abs")
        return absolute(x);
    if (name == "root")
        return CalcValue::power(x, CalcValue(1.0) / args.at(1));
    if (name == "pow")
        return CalcValue::power(x, args.at(1));
    if (name == "radians") {
        if (x.is_complex())
            throw CalcError("complex argument");
        return CalcValue(x.to_double() * (kPi / 180.0));
    }
    throw CalcError("非法输入: " + name);
}

} // namespace brindle
