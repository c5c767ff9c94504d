#include "bt_core/exact_numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace brindle::bt {

double round_half_even(double value, int places)
{
    if (!std::isfinite(value))
        return value;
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

}  // namespace brindle::bt
