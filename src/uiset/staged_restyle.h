#pragma once
// A restyle of the whole window in turns of its own, so that the window
// answers between them. The built tool pages off screen leave the window
// first, a step a turn (a large page in several): Qt would otherwise
// repolish each of them with every sheet change above it. The window is held
// unpainted until the shown parts are restyled, so nothing is ever seen half
// in the old look. The pages come back a step a turn a moment later (or at
// once when one is shown first, which its host sees to), each part polished
// once under the sheets of that moment.
//
// Requests that come while a restyle runs join it: their parts are added to
// those still to run, and each part reads the settings as it runs, so the
// last value of a slider drag is the one shown.
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace brindle {

class UiSet;
class UiSetHost;

// The parts of a restyle, in the order they run.
enum RestylePart : unsigned {
    kRestyleToolPages = 1u << 0, // the tool pages' own rules
    kRestyleWindow = 1u << 1,    // apply_styles: the title bar, header, status strip, tool pages
    kRestyleGround = 1u << 2,    // the window's ground and title bar sheets (with apply_styles)
    kRestyleCalendar = 1u << 3,  // the month grid redrawn
};

// A restyle's turns are filed under these keys and their number in the run:
// "restyle:0", "restyle:1", ... then "restyle_page_back:0", ...
inline constexpr char kRestyleTurnKey[] = "restyle";
inline constexpr char kPageBackTurnKey[] = "restyle_page_back";

class StagedRestyle {
public:
    StagedRestyle(UiSet& ui, UiSetHost& host);
    StagedRestyle(const StagedRestyle&) = delete;
    StagedRestyle& operator=(const StagedRestyle&) = delete;

    // Restyles `parts` (RestylePart flags) over the next turns and calls
    // `done` once they are shown; without a deferral queue all of it runs
    // now.
    void request(unsigned parts, std::function<void()> done = {});

private:
    enum class Phase { idle, restyling, putting_back };

    void run_part(unsigned part);
    void file_step(int ms, const char* key);
    void step();
    void restyle_step();
    void page_back_step();

    UiSet& ui_;
    UiSetHost& host_;
    Phase phase_ = Phase::idle;
    unsigned pending_ = 0;
    std::vector<std::function<void()>> done_;
    QList<int> to_set_aside_;
    QList<int> aside_;
    QPointer<QWidget> held_window_;
    // A step filed before a new run began finds a newer generation and ends.
    int generation_ = 0;
    int step_number_ = 0;
};

} // namespace brindle
