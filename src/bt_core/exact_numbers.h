#pragma once
// Rounding as the engine's worked examples expect it: to the decimal number
// nearest to the exact binary value, an exact tie to the even digit
// (2.675 -> 2.67 because 2.675 is stored as 2.67499999...).
namespace brindle::bt {

// Non-finite values come back unchanged.
double round_half_even(double value, int places);

}  // namespace brindle::bt
