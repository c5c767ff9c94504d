#include "Calendar/hotkeys/dbl_ctrl_recognizer.h"

#include <chrono>

namespace brindle {

namespace {
// Clock readings are sums of binary fractions; this keeps the bound inclusive.
constexpr double BOUND_SLACK = 1e-9;
} // namespace

DblCtrlRecognizer::DblCtrlRecognizer(Clock clock) : clock_(std::move(clock))
{
    if (!clock_) {
        clock_ = [] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        };
    }
}

void DblCtrlRecognizer::ctrl_down()
{
    _clean = true;
}

void DblCtrlRecognizer::other_down()
{
    _clean = false;
    _armed = false;
}

bool DblCtrlRecognizer::ctrl_up()
{
    const double now = clock_();
    if (_armed && now - _last_rel <= WINDOW + BOUND_SLACK) {
        _armed = false;
        _last_rel = 0.0;
        return true;
    }
    _armed = _clean;
    _last_rel = now;
    return false;
}

} // namespace brindle
