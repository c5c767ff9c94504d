#include "caculator/calc_result_text.h"

#include "caculator/calc_error.h"
#include "caculator/calc_limits.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace brindle {

namespace calc_result_text_detail {

std::string exponent_text(int e)
{
    std::string s = e < 0 ? "-" : "+";
    const int a = std::abs(e);
    if (a < 10)
        s += '0';
    return s + std::to_string(a);
}

std::string double_text(double d)
{
    if (std::isinf(d) || std::isnan(d))
        throw CalcError("not a finite number");
    char buf[64];
    if (d == std::floor(d) && std::fabs(d) < 1e16) {
        const double whole = d == 0.0 ? 0.0 : d; // negative zero shows as 0
        const auto r = std::to_chars(buf, buf + sizeof(buf), whole, std::chars_format::fixed, 0);
        return std::string(buf, r.ptr);
    }
    const auto r = std::to_chars(buf, buf + sizeof(buf), d, std::chars_format::general, 10);
    return std::string(buf, r.ptr);
}

} // namespace calc_result_text_detail

using namespace calc_result_text_detail;

std::string calc_shortest_double_text(double d)
{
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d < 0 ? "-inf" : "inf";
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof(buf), d, std::chars_format::scientific);
    const std::string sci(buf, r.ptr);
    const std::size_t epos = sci.find('e');
    std::string mant = sci.substr(0, epos);
    const int exp10 = std::atoi(sci.c_str() + epos + 1);
    std::string sign;
    if (mant[0] == '-') {
        sign = "-";
        mant.erase(0, 1);
    }
    std::string digits;
    for (char c : mant)
        if (c != '.')
            digits += c;
    if (exp10 < -4 || exp10 > 15) {
        std::string out = sign + digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        return out + "e" + exponent_text(exp10);
    }
    const int point = exp10 + 1; // digits before the decimal point
    std::string out;
    if (point <= 0) {
        out = "0." + std::string(std::size_t(-point), '0') + digits;
    } else if (std::size_t(point) >= digits.size()) {
        out = digits + std::string(std::size_t(point) - digits.size(), '0');
    } else {
        out = digits.substr(0, std::size_t(point)) + "." + digits.substr(std::size_t(point));
    }
    return sign + out;
}

std::string calc_result_text(const CalcValue& v)
{
    if (v.is_int()) {
        std::string s = v.as_int().get_str(10);
        const std::size_t digits = s.size() - (s[0] == '-' ? 1 : 0);
        if (digits > calc_limits::kMaxIntDigits)
            throw CalcError("integer result too long");
        return s;
    }
    if (v.is_double())
        return double_text(v.as_double());
    const CalcValue::Complex c = v.as_complex();
    std::string imag = calc_shortest_double_text(c.imag());
    if (c.real() == 0.0 && !std::signbit(c.real()))
        return imag + "j";
    if (imag[0] != '-')
        imag = "+" + imag;
    return "(" + calc_shortest_double_text(c.real()) + imag + "j)";
}

} // namespace brindle
