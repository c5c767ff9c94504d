// Closing the main window takes the program down in order: every worker is
// asked to stop, the window state and settings are saved, then hotkeys and
// hooks go, each worker is stopped and waited for within its bound and within
// what is left of the close's one budget, the remaining threads are waited
// for and the event loop ends.
#include "Calendar/app/brindle_calendar_app.h"
#include "holiday_sources/online_holiday_sources.h"

#include "Calendar/core/config.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/exit_budget.h"
#include "Calendar/core/exit_deadline.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/pending_settings.h"
#include "Calendar/core/window_config.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QThread>

namespace brindle {

namespace {

constexpr int WORKER_WAIT_MS = 8000;
constexpr double ENGINE_WAIT_S = 3.0;
// Network work is cut at once; every wait of the close shares this budget,
// so hung servers, name lookups or workers never hold the exit past half a
// second. The saves come before the waits, so that a busy machine's slow
// writes and slow workers do not add up; the end of the loop and the
// teardown have the rest, and the process end's own deadline
// (exit_deadline.h) bounds it.
constexpr int EXIT_BUDGET_MS = 250;

// A step whose failure must not stop the shutdown: logged and passed over.
template <class F> void guarded(const char* tag, F&& step)
{
    _set_exit_stage(tag);
    try {
        step();
    } catch (...) {
        _log_exc(QStringLiteral("closeEvent:%1").arg(QLatin1String(tag)));
    }
}

} // namespace

void BrindleCalendarApp::closeEvent(QCloseEvent* event)
{
    if (closing_) { // already taken down by an earlier close
        event->accept();
        return;
    }
    closing_ = true;
    const ExitBudget budget(EXIT_BUDGET_MS);
    AppFeatures& f = features_;
    // Requests in flight wind down while the rest is taken down: every
    // program thread (cloud calls, notebook loads and transfers included) is
    // asked now, so none waits for its turn at the gate to begin stopping.
    guarded("ask_threads", [&] { _request_stop_live_threads(); });
    guarded("cloud_sync", [&] { _cancel_cloud_syncs(); });
    guarded("holiday_stop", [&] {
        if (holiday_sources_)
            holiday_sources_->request_stop();
    });

    // A save that fails (data folder not writable) is logged; the stops and
    // the quit below must still run. The process's end waits for these to be
    // written, however long the disk takes. The window's state is written once.
    {
        const ExitSaveHold saving;
        // What a window still held back for a moment (a column drag at rest,
        // an auto-save) joins these saves, ahead of the files they write.
        guarded("pending_settings", [&] { flush_pending_settings(); });
        window_config_->hold_saves();
        guarded("save_geometry", [&] { window_config_->set_geometry(saveGeometry()); });
        guarded("save_splitter", [&] { save_splitter_state(); });
        guarded("save_columns", [&] { save_reminder_column_widths(); });
        guarded("save_window_config", [&] { window_config_->release_saves(); });
        guarded("save_config", [&] { config_->save(); });
    }

    guarded("hotkeys", [&] { f.hotkeys->unbind_all_and_detach(); });
    guarded("dblctrl_hook", [&] { f.hotkeys->uninstall_dblctrl_hook(); });
    guarded("dblctrl_filter", [&] { f.hotkeys->remove_dblctrl_filter(); });
    guarded("market", [&] { _stop_market_workers(); });
    guarded("reminder_sound", [&] { f.reminders->stop_reminder_sound(); });
    guarded("schedule_engine", [&] { f.timetable->stop_engine(budget.cap_seconds(ENGINE_WAIT_S)); });
    guarded("schedule_course", [&] { f.timetable->stop_course_main(); });
    guarded("schedule_reminder", [&] { f.timetable->stop_reminder_timer(); });
    guarded("media", [&] { _stop_media_thread(); });
    guarded("fs_verify_timer", [&] { f.file_search->stop_verify_timer(); });
    guarded("fs_index", [&] { f.file_search->cancel_index_work(); });
    guarded("fs_verify", [&] { f.file_search->cancel_verify(true); });
    guarded("fs_usn", [&] { f.file_search->stop_usn_monitors(); });
    guarded("fs_checkpoint", [&] { f.file_search->checkpoint_all(budget.remaining_ms()); });
    guarded("fm_worker", [&] { f.file_management->cancel_and_wait_worker(budget.cap(WORKER_WAIT_MS)); });
    guarded("bt_worker", [&] { f.backtest->stop_run_and_wait(budget.cap(WORKER_WAIT_MS)); });
    guarded("bt_minute_worker", [&] { f.backtest->wait_minute_worker(budget.cap(WORKER_WAIT_MS)); });
    guarded("bt_minute_popup", [&] { f.backtest->close_minute_popup(); });
    guarded("watch_reg", [&] { f.file_search->stop_watch_registration(budget.cap(WORKER_WAIT_MS)); });
    guarded("holiday_refresh", [&] { _wait_holiday_refresh(); });

    guarded("live_threads", [&] { _wait_all_live_threads(2000, budget.cap(5000)); });
    event->accept();
    guarded("quit", [] { QCoreApplication::quit(); });
    _set_exit_stage("event_loop_end");
}

void BrindleCalendarApp::_stop_market_workers(int timeout)
{
    MarketPort& market = *features_.market;
    guarded("market_timer", [&] { market.stop_refresh_timer(); });

    // Every worker is told to stop before any is waited for, so they wind
    // down in parallel.
    std::vector<StoppableWorker> running;
    for (StoppableWorker& w : market.workers()) {
        if (!w.thread || !w.thread->isRunning())
            continue;
        running.push_back(w);
        guarded("market_stop", [&] {
            if (w.stop)
                w.stop();
        });
    }
    for (StoppableWorker& w : running) {
        guarded("market_interrupt", [&] { w.thread->requestInterruption(); });
        guarded("market_wait", [&] { _live_thread_gate_wait(w.thread, _exit_capped_ms(timeout)); });
    }

    guarded("market_chart", [&] {
        if (auto chart = market.chart_worker(); chart && chart->thread && chart->thread->isRunning()) {
            guarded("market_chart_stop", [&] {
                if (chart->stop)
                    chart->stop();
            });
            guarded("market_chart_wait", [&] { _live_thread_gate_wait(chart->thread, _exit_capped_ms(timeout)); });
        }
        market.close_chart_window();
    });
}

} // namespace brindle
