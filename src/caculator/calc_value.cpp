#include "caculator/calc_value.h"

#include "caculator/calc_error.h"
#include "caculator/calc_limits.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace brindle {

namespace calc_value_detail {

using Complex = CalcValue::Complex;

double bits_of(const mpz_class& i)
{
    return i == 0 ? 0.0 : double(mpz_sizeinbase(i.get_mpz_t(), 2));
}

// Top 64 bits of a positive integer with a sticky low bit (round to odd), so
// that the hardware's conversion to double rounds the whole value correctly.
double round_odd_to_double(const mpz_class& q_in, long& shift_out)
{
    mpz_class q = q_in;
    const long bits = long(mpz_sizeinbase(q.get_mpz_t(), 2));
    shift_out = 0;
    if (bits > 64) {
        const long drop = bits - 64;
        const bool inexact = mpz_scan1(q.get_mpz_t(), 0) < mp_bitcnt_t(drop);
        mpz_fdiv_q_2exp(q.get_mpz_t(), q.get_mpz_t(), mp_bitcnt_t(drop));
        if (inexact)
            mpz_setbit(q.get_mpz_t(), 0);
        shift_out = drop;
    }
    std::uint64_t word = 0;
    mpz_export(&word, nullptr, -1, sizeof(word), 0, 0, q.get_mpz_t());
    return double(word);
}

// Complex product and quotient in the textbook forms (no recovery of
// infinities), so that results match the reference values digit for digit.
Complex c_prod(Complex a, Complex b)
{
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

Complex c_quot(Complex a, Complex b)
{
    const double abs_breal = std::fabs(b.real());
    const double abs_bimag = std::fabs(b.imag());
    if (abs_breal >= abs_bimag) {
        if (abs_breal == 0.0)
            throw CalcError("division by zero");
        const double ratio = b.imag() / b.real();
        const double denom = b.real() + b.imag() * ratio;
        return {(a.real() + a.imag() * ratio) / denom, (a.imag() - a.real() * ratio) / denom};
    }
    if (abs_bimag >= abs_breal) {
        const double ratio = b.real() / b.imag();
        const double denom = b.real() * ratio + b.imag();
        return {(a.real() * ratio + a.imag()) / denom, (a.imag() * ratio - a.real()) / denom};
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
}

Complex c_pow_polar(Complex a, Complex b)
{
    if (b.real() == 0.0 && b.imag() == 0.0)
        return {1.0, 0.0};
    if (a.real() == 0.0 && a.imag() == 0.0) {
        if (b.imag() != 0.0 || b.real() < 0.0)
            throw CalcError("zero to a negative or complex power");
        return {0.0, 0.0};
    }
    const double vabs = std::hypot(a.real(), a.imag());
    double len = std::pow(vabs, b.real());
    const double at = std::atan2(a.imag(), a.real());
    double phase = at * b.real();
    if (b.imag() != 0.0) {
        len /= std::exp(at * b.imag());
        phase += b.imag() * std::log(vabs);
    }
    return {len * std::cos(phase), len * std::sin(phase)};
}

Complex c_pow_unsigned(Complex x, long n)
{
    Complex r{1.0, 0.0};
    Complex p = x;
    for (long mask = 1; mask > 0 && n >= mask; mask <<= 1) {
        if (n & mask)
            r = c_prod(r, p);
        p = c_prod(p, p);
    }
    return r;
}

Complex complex_power(Complex a, Complex b)
{
    Complex p;
    // Small whole exponents multiply out; others take the polar form.
    if (b.imag() == 0.0 && b.real() == std::floor(b.real()) && std::fabs(b.real()) <= 100.0) {
        const long n = long(b.real());
        p = n >= 0 ? c_pow_unsigned(a, n) : c_quot({1.0, 0.0}, c_pow_unsigned(a, -n));
    } else {
        p = c_pow_polar(a, b);
    }
    if (std::isinf(p.real()) || std::isinf(p.imag()))
        throw CalcError("complex power overflow");
    return p;
}

bool is_odd_whole(double w)
{
    return std::fmod(std::fabs(w), 2.0) == 1.0;
}

CalcValue double_power(double iv, double iw)
{
    if (iw == 0.0)
        return CalcValue(1.0);
    if (std::isnan(iv))
        return CalcValue(iv);
    if (std::isnan(iw))
        return CalcValue(iv == 1.0 ? 1.0 : iw);
    if (std::isinf(iw)) {
        iv = std::fabs(iv);
        if (iv == 1.0)
            return CalcValue(1.0);
        if ((iw > 0.0) == (iv > 1.0))
            return CalcValue(std::fabs(iw));
        return CalcValue(0.0);
    }
    if (std::isinf(iv)) {
        const bool odd = is_odd_whole(iw);
        if (iw > 0.0)
            return CalcValue(odd ? iv : std::fabs(iv));
        return CalcValue(odd ? std::copysign(0.0, iv) : 0.0);
    }
    if (iv == 0.0) {
        if (iw < 0.0)
            throw CalcError("zero to a negative power");
        return CalcValue(is_odd_whole(iw) ? iv : 0.0);
    }
    bool negate = false;
    if (iv < 0.0) {
        if (iw != std::floor(iw))
            return CalcValue(complex_power({iv, 0.0}, {iw, 0.0}));
        iv = -iv;
        negate = is_odd_whole(iw);
    }
    if (iv == 1.0)
        return CalcValue(negate ? -1.0 : 1.0);
    double ix = std::pow(iv, iw);
    if (std::isinf(ix))
        throw CalcError("power overflow");
    return CalcValue(negate ? -ix : ix);
}

// The float form of floor division, for operands or quotients past the
// finite doubles (an infinity, or a quotient that overflows).
double floor_div_unbounded(double vx, double wx)
{
    double mod = std::fmod(vx, wx);
    double div = (vx - mod) / wx;
    if (mod != 0.0) {
        if ((wx < 0) != (mod < 0)) {
            mod += wx;
            div -= 1.0;
        }
    }
    if (div != 0.0) {
        double floordiv = std::floor(div);
        if (div - floordiv > 0.5)
            floordiv += 1.0;
        return floordiv;
    }
    return std::copysign(0.0, vx / wx);
}

// The floor of the exact quotient: both doubles are exact fractions, so the
// quotient is worked out exactly and only its floor is rounded to a double.
// Dividing first in floating point rounds quotients near 2**52 onto the
// wrong side of an integer.
double floor_div_doubles(double vx, double wx)
{
    if (wx == 0.0)
        throw CalcError("floor division by zero");
    if (!std::isfinite(vx) || !std::isfinite(wx) || !std::isfinite(vx / wx))
        return floor_div_unbounded(vx, wx);
    const mpq_class quotient = mpq_class(vx) / mpq_class(wx);
    mpz_class floor;
    mpz_fdiv_q(floor.get_mpz_t(), quotient.get_num_mpz_t(), quotient.get_den_mpz_t());
    if (floor == 0)
        return std::copysign(0.0, vx / wx);
    return calc_int_to_double(floor);
}

} // namespace calc_value_detail

using namespace calc_value_detail;

void calc_check_int_bits(double estimated_bits)
{
    if (estimated_bits > calc_limits::kMaxIntBits)
        throw CalcError("integer too large");
}

double calc_int_to_double(const mpz_class& i)
{
    if (mpz_sizeinbase(i.get_mpz_t(), 2) <= 62)
        return double(i.get_si());
    const mpz_class mag = abs(i);
    long shift = 0;
    const double mantissa = round_odd_to_double(mag, shift);
    const double d = std::ldexp(mantissa, int(shift));
    if (std::isinf(d))
        throw CalcError("integer too large to convert to float");
    return i < 0 ? -d : d;
}

double calc_int_true_div(const mpz_class& a, const mpz_class& b)
{
    const bool negative = (a < 0) != (b < 0);
    const mpz_class na = abs(a);
    const mpz_class nb = abs(b);
    if (na == 0)
        return negative ? -0.0 : 0.0;
    // Scale so the quotient carries at least 64 bits; the remainder becomes
    // the sticky bit.
    const long diff = long(mpz_sizeinbase(na.get_mpz_t(), 2)) - long(mpz_sizeinbase(nb.get_mpz_t(), 2));
    const long scale = 66 - diff;
    mpz_class num = na;
    mpz_class den = nb;
    if (scale >= 0)
        num <<= scale;
    else
        den <<= -scale;
    mpz_class q;
    mpz_class r;
    mpz_fdiv_qr(q.get_mpz_t(), r.get_mpz_t(), num.get_mpz_t(), den.get_mpz_t());
    if (r != 0)
        mpz_setbit(q.get_mpz_t(), 0);
    long shift = 0;
    const double m = round_odd_to_double(q, shift);
    const long exponent = shift - scale;
    const double d = exponent > 4000 ? std::numeric_limits<double>::infinity()
        : exponent < -4000           ? 0.0
                                     : std::ldexp(m, int(exponent));
    return negative ? -d : d;
}

CalcValue::CalcValue(mpz_class i) : v_(std::move(i)) { }

double CalcValue::to_double() const
{
    if (is_int())
        return calc_int_to_double(as_int());
    if (is_double())
        return as_double();
    throw CalcError("complex value where a real is needed");
}

CalcValue::Complex CalcValue::to_complex() const
{
    if (is_complex())
        return as_complex();
    return {to_double(), 0.0};
}

CalcValue CalcValue::operator-() const
{
    if (is_int())
        return CalcValue(mpz_class(-as_int()));
    if (is_double())
        return CalcValue(-as_double());
    const Complex c = as_complex();
    return CalcValue(Complex(-c.real(), -c.imag()));
}

CalcValue operator+(const CalcValue& a, const CalcValue& b)
{
    if (a.is_int() && b.is_int()) {
        calc_check_int_bits(std::max(bits_of(a.as_int()), bits_of(b.as_int())) + 1);
        return CalcValue(mpz_class(a.as_int() + b.as_int()));
    }
    if (a.is_complex() || b.is_complex()) {
        const Complex x = a.to_complex();
        const Complex y = b.to_complex();
        return CalcValue(Complex(x.real() + y.real(), x.imag() + y.imag()));
    }
    return CalcValue(a.to_double() + b.to_double());
}

CalcValue operator-(const CalcValue& a, const CalcValue& b)
{
    if (a.is_int() && b.is_int()) {
        calc_check_int_bits(std::max(bits_of(a.as_int()), bits_of(b.as_int())) + 1);
        return CalcValue(mpz_class(a.as_int() - b.as_int()));
    }
    if (a.is_complex() || b.is_complex()) {
        const Complex x = a.to_complex();
        const Complex y = b.to_complex();
        return CalcValue(Complex(x.real() - y.real(), x.imag() - y.imag()));
    }
    return CalcValue(a.to_double() - b.to_double());
}

CalcValue operator*(const CalcValue& a, const CalcValue& b)
{
    if (a.is_int() && b.is_int()) {
        calc_check_int_bits(bits_of(a.as_int()) + bits_of(b.as_int()));
        return CalcValue(mpz_class(a.as_int() * b.as_int()));
    }
    if (a.is_complex() || b.is_complex())
        return CalcValue(c_prod(a.to_complex(), b.to_complex()));
    return CalcValue(a.to_double() * b.to_double());
}

CalcValue operator/(const CalcValue& a, const CalcValue& b)
{
    if (a.is_int() && b.is_int()) {
        if (b.as_int() == 0)
            throw CalcError("division by zero");
        const double q = calc_int_true_div(a.as_int(), b.as_int());
        if (std::isinf(q))
            throw CalcError("integer division result too large for a float");
        return CalcValue(q);
    }
    if (a.is_complex() || b.is_complex())
        return CalcValue(c_quot(a.to_complex(), b.to_complex()));
    const double x = a.to_double();
    const double y = b.to_double();
    if (y == 0.0)
        throw CalcError("division by zero");
    return CalcValue(x / y);
}

CalcValue CalcValue::floor_div(const CalcValue& a, const CalcValue& b)
{
    if (a.is_complex() || b.is_complex())
        throw CalcError("floor division of a complex number");
    if (a.is_int() && b.is_int()) {
        if (b.as_int() == 0)
            throw CalcError("floor division by zero");
        mpz_class q;
        mpz_fdiv_q(q.get_mpz_t(), a.as_int().get_mpz_t(), b.as_int().get_mpz_t());
        return CalcValue(std::move(q));
    }
    return CalcValue(floor_div_doubles(a.to_double(), b.to_double()));
}

CalcValue CalcValue::power(const CalcValue& base, const CalcValue& exponent)
{
    if (base.is_complex() || exponent.is_complex())
        return CalcValue(complex_power(base.to_complex(), exponent.to_complex()));
    if (base.is_int() && exponent.is_int()) {
        const mpz_class& b = base.as_int();
        const mpz_class& e = exponent.as_int();
        if (e < 0) {
            if (b == 0)
                throw CalcError("zero to a negative power");
            return double_power(calc_int_to_double(b), calc_int_to_double(e));
        }
        if (b == 0)
            return CalcValue(mpz_class(e == 0 ? 1 : 0));
        if (b == 1)
            return CalcValue(mpz_class(1));
        if (b == -1)
            return CalcValue(mpz_class(mpz_odd_p(e.get_mpz_t()) ? -1 : 1));
        // |b| >= 2, so the size estimate bounds the exponent too.
        if (!e.fits_ulong_p())
            throw CalcError("integer too large");
        const double magnitude_bits = std::log2(std::fabs(mpz_get_d(b.get_mpz_t())));
        const double log2_b = std::isinf(magnitude_bits) ? bits_of(b) : magnitude_bits;
        calc_check_int_bits(log2_b * double(e.get_ui()));
        mpz_class r;
        mpz_pow_ui(r.get_mpz_t(), b.get_mpz_t(), e.get_ui());
        return CalcValue(std::move(r));
    }
    return double_power(base.to_double(), exponent.to_double());
}

} // namespace brindle
