#pragma once
// The work one grid command (an edit, a paste, a fill) may spend on all the
// formulas it evaluates: evaluation units and a wall-clock limit, so that a
// table of formulas that refer to each other cannot hold the window. Once
// either is spent the budget stays exhausted, and every evaluation that
// draws on it fails as a bound. Pure code; used on one thread at a time.
#include <chrono>
#include <cstdint>

namespace brindle {

class SheetPassBudget {
public:
    using Clock = std::chrono::steady_clock;

    SheetPassBudget(std::int64_t units, std::chrono::milliseconds time);

    // False once the budget is exhausted, by these units or earlier.
    bool spend(std::int64_t units);
    bool exhausted() const { return exhausted_; }

private:
    // Reading the clock costs more than a unit of work: it is read once per
    // this many units.
    static constexpr std::int64_t kUnitsPerClockRead = 256;

    std::int64_t units_left_;
    Clock::time_point deadline_;
    std::int64_t until_clock_read_ = kUnitsPerClockRead;
    bool exhausted_ = false;
};

} // namespace brindle
