#include "uiset/staged_restyle.h"

#include "Calendar/core/crash_log.h"
#include "uiset/ui_set.h"
#include "uiset/ui_set_host.h"

namespace brindle {
namespace {

// Between two turns the window answers input: due at once, a turn could run
// in the same stretch as the one before it.
constexpr int kTurnGapMs = 10;
// The pages wait that long before they come back, so that the steps of a
// slider drag find them still aside instead of polishing them each time.
constexpr int kPageBackDelayMs = 250;

constexpr unsigned kFirstPart = kRestyleToolPages;
constexpr unsigned kLastPart = kRestyleCalendar;

} // namespace

StagedRestyle::StagedRestyle(UiSet& ui, UiSetHost& host) : ui_(ui), host_(host) { }

void StagedRestyle::request(unsigned parts, std::function<void()> done)
{
    if (!host_.has_defer()) {
        for (unsigned part = kFirstPart; part <= kLastPart; part <<= 1)
            if (parts & part)
                run_part(part);
        if (done)
            done();
        return;
    }
    pending_ |= parts;
    if (done)
        done_.push_back(std::move(done));
    for (const int index : host_.hidden_tool_pages())
        if (!to_set_aside_.contains(index))
            to_set_aside_.append(index);
    if (phase_ == Phase::restyling)
        return;
    // A new run, from rest or over the pages' return, which it takes over:
    // the pages still aside stay there until it ends.
    phase_ = Phase::restyling;
    ++generation_;
    step_number_ = 0;
    held_window_ = host_.host_window();
    if (held_window_)
        held_window_->setUpdatesEnabled(false);
    file_step(kTurnGapMs, kRestyleTurnKey);
}

void StagedRestyle::run_part(unsigned part)
{
    try {
        switch (part) {
        case kRestyleToolPages:
            ui_._apply_tools_styles();
            break;
        case kRestyleWindow:
            ui_.apply_styles();
            break;
        case kRestyleGround:
            host_.update_window_background();
            break;
        case kRestyleCalendar:
            host_.refresh_calendar();
            break;
        }
    } catch (...) {
        // The next part still runs, and the window is painted again.
        _log_exc(QStringLiteral("restyle"));
    }
}

void StagedRestyle::file_step(int ms, const char* key)
{
    const int generation = generation_;
    host_._defer(
        ms,
        [this, generation] {
            if (generation == generation_ && !host_.closing())
                step();
        },
        QStringLiteral("%1:%2").arg(QLatin1String(key)).arg(step_number_++));
}

void StagedRestyle::step()
{
    if (phase_ == Phase::restyling)
        restyle_step();
    else if (phase_ == Phase::putting_back)
        page_back_step();
}

void StagedRestyle::restyle_step()
{
    if (!to_set_aside_.isEmpty()) {
        const int index = to_set_aside_.first();
        if (!host_.set_tool_page_aside_step(index))
            to_set_aside_.removeFirst();
        if (!aside_.contains(index))
            aside_.append(index);
        file_step(kTurnGapMs, kRestyleTurnKey);
        return;
    }
    for (unsigned part = kFirstPart; part <= kLastPart; part <<= 1) {
        if (pending_ & part) {
            pending_ &= ~part;
            run_part(part);
            file_step(kTurnGapMs, kRestyleTurnKey);
            return;
        }
    }
    if (held_window_)
        held_window_->setUpdatesEnabled(true);
    held_window_.clear();
    phase_ = aside_.isEmpty() ? Phase::idle : Phase::putting_back;
    step_number_ = 0;
    if (phase_ == Phase::putting_back)
        file_step(kPageBackDelayMs, kPageBackTurnKey);
    // Last: a box told here runs its own event loop, in which the pages
    // come back and new requests start runs of their own.
    const std::vector<std::function<void()>> done = std::move(done_);
    done_.clear();
    for (const std::function<void()>& fn : done)
        fn();
}

void StagedRestyle::page_back_step()
{
    if (!aside_.isEmpty() && !host_.put_tool_page_back_step(aside_.first()))
        aside_.removeFirst();
    if (aside_.isEmpty())
        phase_ = Phase::idle;
    else
        file_step(kTurnGapMs, kPageBackTurnKey);
}

} // namespace brindle
