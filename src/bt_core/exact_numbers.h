#pragma once
// The number rules the engine's worked examples rely on, kept in one place:
// rounding to the decimal nearest to the exact binary value with ties to
// even (2.675 -> 2.67, because 2.675 is stored as 2.67499999...), whole
// numbers by banker's rounding (2.5 -> 2), compensated sums, and division
// that floors. The module builds with -ffp-contract=off and without
// fast-math, so the results hold bit for bit on every machine.
#include <cstdint>
#include <vector>

namespace brindle::bt {

// Non-finite values come back unchanged.
double round_half_even(double value, int places);
// The nearest whole number, ties to even, as a double.
double round_half_even_whole(double value);
// Neumaier's compensated sum of the values in order.
double neumaier_sum(const std::vector<double>& values);
// Division rounding toward negative infinity; `divisor` must not be 0.
std::int64_t floor_div(std::int64_t dividend, std::int64_t divisor);

// Adds values in order with Neumaier's compensation.
class NeumaierSum {
public:
    void add(double value);
    double total() const;

private:
    bool started_ = false;
    double sum_ = 0.0;
    double compensation_ = 0.0;
};

} // namespace brindle::bt
