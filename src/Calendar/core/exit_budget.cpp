#include "Calendar/core/exit_budget.h"

#include "Calendar/core/live_threads.h"

#include <QThread>
#include <algorithm>
#include <cmath>
#include <limits>

namespace brindle {
namespace {

thread_local const ExitBudget* t_open_budget = nullptr;

} // namespace

ExitBudget::ExitBudget(int budget_ms) : deadline_ms_(_live_thread_gate_now_ms() + std::max(0, budget_ms))
{
    if (!t_open_budget) {
        t_open_budget = this;
        installed_ = true;
    }
}

ExitBudget::~ExitBudget()
{
    if (installed_)
        t_open_budget = nullptr;
}

int ExitBudget::remaining_ms() const
{
    return int(std::clamp<qint64>(deadline_ms_ - _live_thread_gate_now_ms(), 0, std::numeric_limits<int>::max()));
}

int ExitBudget::cap(int bound_ms) const
{
    return std::clamp(bound_ms, 0, remaining_ms());
}

double ExitBudget::cap_seconds(double bound_s) const
{
    if (!std::isfinite(bound_s) || bound_s < 0)
        return 0.0;
    return std::min(bound_s, remaining_ms() / 1000.0);
}

bool ExitBudget::wait(QThread* thread, int bound_ms) const
{
    if (!thread || !thread->isRunning())
        return true;
    return _live_thread_gate_wait(thread, cap(bound_ms));
}

int _exit_capped_ms(int bound_ms)
{
    return t_open_budget ? t_open_budget->cap(bound_ms) : bound_ms;
}

} // namespace brindle
