#pragma once
// The double-Ctrl rule shared by both detectors: a tap is a Ctrl press and
// release with no other key pressed in between, and two taps whose releases
// lie at most WINDOW seconds apart make the gesture. The first press may be
// held for any time; combinations such as Ctrl+C never count.
#include <functional>

namespace brindle {

class DblCtrlRecognizer {
public:
    static constexpr double WINDOW = 0.45;
    using Clock = std::function<double()>; // monotonic seconds

    // An empty clock means the steady clock.
    explicit DblCtrlRecognizer(Clock clock = {});

    void ctrl_down();
    void other_down();
    // True when this release completes the gesture (the state is then reset).
    bool ctrl_up();

    // Where the gesture stands, for onlookers: the time of the last clean
    // Ctrl release, whether a second one would complete it, and whether no
    // other key came between.
    struct State {
        double last_rel = 0.0;
        bool armed = false;
        bool clean = true;
    };
    State state() const { return {.last_rel = last_rel_, .armed = armed_, .clean = clean_}; }

private:
    Clock clock_;
    double last_rel_ = 0.0;
    bool armed_ = false;
    bool clean_ = true;
};

} // namespace brindle
