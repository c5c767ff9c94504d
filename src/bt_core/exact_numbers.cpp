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

}  // namespace brindle::bt
