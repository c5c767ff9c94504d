// The start-up holiday refresh: the online fetch runs on a worker thread that
// touches no Qt object; the thread's end reaches the GUI thread as a queued
// signal, however long the sources took, and the grid is redrawn when the
// map changed. One run at a time. At close the sources are told to stop,
// which cuts the request in flight short, and the worker is waited for
// within a bound; a worker that outlives the wait holds its own references
// to the manager and the sources, and its outcome is dropped. The holiday
// line tells the latest run, this one or one started in the holiday dialog.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/app/holiday_refresh_state.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/exit_budget.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/holiday_manager.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/festivals/holiday_failure_line.h"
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
                const HolidayRefreshReport report = manager->refresh_online_run(std::nullopt, false);
                state->changed_.store(report.changed, std::memory_order_relaxed);
                state->refresh_run_ = report.stopped ? 0 : report.run;
                state->failure_ = holiday_failure_line(report, causes);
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
    _show_holiday_line(state->refresh_run_, state->failure_);
}

void BrindleCalendarApp::_show_holiday_line(int refresh_run, const QString& failure)
{
    if (closing_ || refresh_run <= holiday_line_run_ || !ui_.holiday_note_label)
        return;
    holiday_line_run_ = refresh_run;
    ui_.holiday_note_label->setText(failure);
    ui_.holiday_note_label->setToolTip(failure.isEmpty() ? QString()
                                                         : failure + QStringLiteral("，已保留本地缓存与内置数据"));
    ui_.holiday_note_label->setVisible(!failure.isEmpty());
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
    holiday_line_run_ = 0; // the new manager counts its runs afresh
}

} // namespace brindle
