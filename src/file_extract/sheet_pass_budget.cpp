#include "file_extract/sheet_pass_budget.h"

namespace brindle {

SheetPassBudget::SheetPassBudget(std::int64_t units, std::chrono::milliseconds time)
    : units_left_(units), deadline_(Clock::now() + time)
{
}

bool SheetPassBudget::spend(std::int64_t units)
{
    if (exhausted_)
        return false;
    units_left_ -= units;
    until_clock_read_ -= units;
    if (until_clock_read_ <= 0) {
        until_clock_read_ = kUnitsPerClockRead;
        if (Clock::now() >= deadline_)
            exhausted_ = true;
    }
    if (units_left_ < 0)
        exhausted_ = true;
    return !exhausted_;
}

} // namespace brindle
