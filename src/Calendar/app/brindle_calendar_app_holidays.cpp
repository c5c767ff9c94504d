// The start-up holiday refresh: the online fetch runs on a worker thread that
// touches no Qt object; the GUI thread polls its flags every 100 ms through
// the deferral queue and redraws the grid when the map changed. One run at a
// time. At close the sources are told to stop, which cuts the request in
// flight short, and the worker is waited for within a bound; a worker that
// outlives the wait holds its own references to the manager and the sources,
// and its outcome is dropped.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/app/holiday_refresh_state.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/holiday_manager.h"
#include "Calendar/core/live_threads.h"
#include "net_ssl/http/fetch_failure_causes.h"

#include <QLabel>

#include <algorithm>

namespace brindle {

namespace {

constexpr int kMaxPolls = 900;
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
                if (!manager->last_refresh_reached_source())
                    state->failure_ = causes.after(QStringLiteral("节假日更新失败"));
            } catch (...) {
                _log_exc(QStringLiteral("holiday_refresh"));
            }
            state->done_.store(true, std::memory_order_release);
        });
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        holiday_thread_ = thread;
        start_thread(thread);
    } catch (...) {
        _log_exc(QStringLiteral("holiday_refresh_start"));
        return;
    }
    _poll_holiday_refresh(0);
}

void BrindleCalendarApp::_poll_holiday_refresh(int tries)
{
    if (closing_ || !holiday_refresh_)
        return;
    const std::shared_ptr<HolidayRefreshState> state = holiday_refresh_;
    if (state->done_.load(std::memory_order_acquire)) {
        if (state->changed_.load(std::memory_order_relaxed))
            refresh_calendar();
        if (ui_.holiday_note_label) {
            ui_.holiday_note_label->setText(state->failure_);
            ui_.holiday_note_label->setToolTip(
                state->failure_.isEmpty() ? QString() : state->failure_ + QStringLiteral("，已保留本地缓存与内置数据"));
            ui_.holiday_note_label->setVisible(!state->failure_.isEmpty());
        }
        return;
    }
    if (tries < kMaxPolls)
        _defer(
            100, [this, tries] { _poll_holiday_refresh(tries + 1); }, QStringLiteral("holiday_poll"));
}

void BrindleCalendarApp::_wait_holiday_refresh(QDeadlineTimer deadline)
{
    if (!holiday_thread_ || !holiday_thread_->isRunning())
        return;
    const qint64 left = deadline.isForever() ? kExitWaitMs : std::max<qint64>(0, deadline.remainingTime());
    holiday_thread_->wait(QDeadlineTimer(std::min<qint64>(kExitWaitMs, left)));
}

void BrindleCalendarApp::set_holiday_manager(std::shared_ptr<HolidayManager> manager)
{
    holiday_manager_ = std::move(manager);
}

} // namespace brindle
