#pragma once
// A calculator value: an exact integer, a double or a complex number, with
// the arithmetic of the calculator's operators. Integers stay exact through
// "+", "-", "*", "//" and whole-number powers; a double on either side turns
// the operation into double arithmetic; complex numbers appear only from a
// power of a negative base and then spread through arithmetic. Every
// operation throws CalcError where the calculator shows "错误" (division by
// zero, an integer too large for a double where one is needed, an integer
// past the size bound, an overflowing power).
#include <gmpxx.h>

#include <complex>
#include <variant>

namespace brindle {

class CalcValue {
public:
    using Complex = std::complex<double>;

    CalcValue() : v_(mpz_class(0)) { }
    explicit CalcValue(mpz_class i);
    explicit CalcValue(double d) : v_(d) { }
    explicit CalcValue(Complex c) : v_(c) { }

    bool is_int() const { return std::holds_alternative<mpz_class>(v_); }
    bool is_double() const { return std::holds_alternative<double>(v_); }
    bool is_complex() const { return std::holds_alternative<Complex>(v_); }
    const mpz_class& as_int() const { return std::get<mpz_class>(v_); }
    double as_double() const { return std::get<double>(v_); }
    Complex as_complex() const { return std::get<Complex>(v_); }

    // The value as a double: an integer is converted (too large: throws); a
    // complex value throws.
    double to_double() const;
    Complex to_complex() const;

    CalcValue operator-() const;
    friend CalcValue operator+(const CalcValue& a, const CalcValue& b);
    friend CalcValue operator-(const CalcValue& a, const CalcValue& b);
    friend CalcValue operator*(const CalcValue& a, const CalcValue& b);
    friend CalcValue operator/(const CalcValue& a, const CalcValue& b);
    static CalcValue floor_div(const CalcValue& a, const CalcValue& b);
    static CalcValue power(const CalcValue& base, const CalcValue& exponent);

private:
    std::variant<mpz_class, double, Complex> v_;
};

// Nearest double to an integer; throws when it lies beyond the double range.
double calc_int_to_double(const mpz_class& i);
// Nearest double to the exact quotient a / b (b non-zero); infinity when it
// lies beyond the double range.
double calc_int_true_div(const mpz_class& a, const mpz_class& b);
// Throws when an integer would pass the bits bound.
void calc_check_int_bits(double estimated_bits);

} // namespace brindle
