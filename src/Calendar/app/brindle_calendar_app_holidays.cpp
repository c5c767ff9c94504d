// The start-up holiday refresh: the online fetch runs on a worker thread that
// touches no Qt object; the thread's end reaches the GUI thread as a queued
// signal, however long the sources took, and the grid is redrawn when the
// map changed. One run at a time. At close the sources are told to stop,
// which cuts the request in flight short, and the worker is waited for
// within a bound; a worker that outlives the wait holds its own references
// to the manager and the sources, and its outcome is dropped.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/app/holiday_refresh_state.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/exit_budget.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/holiday_manager.h"
#include "Calendar/core/live_threads.h"
#include "net_ssl/http/fetch_failure_causes.h"

#include <QLabel>

namespace brindle {

namespace {

// A stopped refresh ends within about a second (the transport notices a
// stop at least that often); the whole exit must stay within two.
constexpr int kExitWaitMs = 1200;

} // namespace

void BrindleCalendarApp::_start_holiday_online_refresh()
{
    if (closing_ || !holiday_manager_)
        return;
    if (holiday_thread_ && holiday_thread_->isRunning())
        return; // one refresh at a time
    auto state = std::make_shared<HolidayRefreshState>(++holiday_run_no_);
    holiday_refresh_ = state;
    std::shared_ptr<HolidayManager> manager = holiday_manager_;
    try {
        auto* thread = GuardedThread::create([state, manager] {
            try {
                const FetchFailureCauses causes;
                state->changed_.store(manager->refresh_online(std::nullopt, false), std::memory_order_relaxed);
                if (!manager->last_refresh_reached_source() && !manager->last_refresh_offline())
                    state->failure_ = causes.after(QStringLiteral("节假日更新失败"));
            } catch (...) {
                _log_exc(QStringLiteral("holiday_refresh"));
            }
            state->done_.store(true, std::memory_order_release);
        });
        // Sent by the worker as it ends, queued to this window, which drops
        // it when gone.
        connect(thread, &QThread::finished, this, [this, state] { _on_holiday_refresh_done(state); });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        holiday_thread_ = thread;
        start_thread(thread);
    } catch (...) {
        _log_exc(QStringLiteral("holiday_refresh_start"));
    }
}

void BrindleCalendarApp::_on_holiday_refresh_done(const std::shared_ptr<HolidayRefreshState>& state)
{
    if (closing_ || !state || state != holiday_refresh_ || !state->done_.load(std::memory_order_acquire))
        return;
    try {
        if (state->changed_.load(std::memory_order_relaxed))
            refresh_calendar();
    } catch (...) {
        _log_exc(QStringLiteral("holiday_refresh_redraw"));
    }
    if (ui_.holiday_note_label) {
        ui_.holiday_note_label->setText(state->failure_);
        ui_.holiday_note_label->setToolTip(
            state->failure_.isEmpty() ? QString() : state->failure_ + QStringLiteral("，已保留本地缓存与内置数据"));
        ui_.holiday_note_label->setVisible(!state->failure_.isEmpty());
    }
}

void BrindleCalendarApp::_wait_holiday_refresh()
{
    if (!holiday_thread_ || !holiday_thread_->isRunning())
        return;
    _live_thread_gate_wait(holiday_thread_, _exit_capped_ms(kExitWaitMs));
}

void BrindleCalendarApp::set_holiday_manager(std::shared_ptr<HolidayManager> manager)
{
    holiday_manager_ = std::move(manager);
}

} // namespace brindle
