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
    clean_ = true;
}

void DblCtrlRecognizer::other_down()
{
    clean_ = false;
    armed_ = false;
}

bool DblCtrlRecognizer::ctrl_up()
{
    const double now = clock_();
    if (armed_ && now - last_rel_ <= WINDOW + BOUND_SLACK) {
        armed_ = false;
        last_rel_ = 0.0;
        return true;
    }
    armed_ = clean_;
    last_rel_ = now;
    return false;
}

} // namespace brindle
