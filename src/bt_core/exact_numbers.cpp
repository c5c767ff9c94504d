#include "bt_core/exact_numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <algorithm>

namespace brindle::bt {

namespace {

constexpr double kExactPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The rounding without printing, where the scaled value is far enough from
// a half that the product's rounding error cannot change the side: k / 10^n
// of two exact doubles is then the double nearest the decimal, as a print
// and a read back give it. nullopt where only the printed digits can tell.
std::optional<double> round_by_scaling(double value, int places)
{
    if (places < 0 || places > 15)
        return std::nullopt;
    const double power = kExactPowersOfTen[places];
    const double scaled = value * power;
    if (!(std::fabs(scaled) < 1e15))
        return std::nullopt;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) <= std::max(1.0, std::fabs(scaled)) * 1e-15)
        return std::nullopt;
    const double k = fraction < 0.5 ? whole : whole + 1;
    const double rounded = k / power;
    return rounded == 0.0 ? std::copysign(0.0, value) : rounded;
}

} // namespace

double round_half_even(double value, int places)
{
    if (!std::isfinite(value))
        return value;
    if (const auto fast = round_by_scaling(value, places))
        return *fast;
    // glibc prints the exact binary value correctly rounded, ties to even;
    // reading the digits back gives the nearest double to that decimal.
    char text[400];
    const int n = std::snprintf(text, sizeof text, "%.*f", places, value);
    if (n <= 0 || n >= static_cast<int>(sizeof text))
        return value;
    const double rounded = std::strtod(text, nullptr);
    return rounded == 0.0 ? std::copysign(0.0, value) : rounded;
}

double round_half_even_whole(double value)
{
    // nearbyint follows the rounding mode, which the program never changes
    // from round-to-nearest-even.
    return std::nearbyint(value);
}

void NeumaierSum::add(double value)
{
    if (!started_) {
        started_ = true;
        sum_ = value;
        return;
    }
    const double s = sum_ + value;
    if (std::fabs(sum_) >= std::fabs(value))
        compensation_ += (sum_ - s) + value;
    else
        compensation_ += (value - s) + sum_;
    sum_ = s;
}

double NeumaierSum::total() const
{
    if (compensation_ != 0.0 && std::isfinite(compensation_))
        return sum_ + compensation_;
    return sum_;
}

double neumaier_sum(const std::vector<double>& values)
{
    NeumaierSum sum;
    for (double value : values)
        sum.add(value);
    return sum.total();
}

std::int64_t floor_div(std::int64_t dividend, std::int64_t divisor)
{
    const std::int64_t q = dividend / divisor;
    return (dividend % divisor != 0 && ((dividend < 0) != (divisor < 0))) ? q - 1 : q;
}

} // namespace brindle::bt
