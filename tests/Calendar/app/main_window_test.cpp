// The main window built in-process with recording feature ports: the order
// of construction and shutdown, the media thread, and what construction
// leaves behind.
#include "Calendar/app/app_reminder_services.h"
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/app/deferred_media_player.h"
#include "Calendar/reminders/countdown.h"
#include "Calendar/reminders/reminder_sound_watch.h"
#include "Calendar/core/config.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/json_io.h"
#include "Calendar/core/pending_settings.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "platform/termination_signals.h"
#include "cloud_guard/cloud_rate_limiter.h"
#include "platform/fs_name_codec.h"
#include "recording_features.h"
#include "support/hand_clock_deadline.h"
#include "support/held_line_disk.h"
#include "support/signal_counter.h"
#include "support/temp_data_dir.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <csignal>

namespace brindle {
namespace {

using test::CallLog;

std::unique_ptr<BrindleCalendarApp> make_window(const std::shared_ptr<CallLog>& log)
{
    return std::make_unique<BrindleCalendarApp>(test::recording_features(log));
}

// `expected` appears in `calls` in this order (other calls may lie between).
::testing::AssertionResult in_order(const QStringList& calls, const QStringList& expected)
{
    int from = 0;
    for (const QString& e : expected) {
        const int at = calls.indexOf(e, from);
        if (at < 0)
            return ::testing::AssertionFailure()
                << "missing or out of order: " << e.toStdString() << "\ncalls: " << calls.join(", ").toStdString();
        from = at + 1;
    }
    return ::testing::AssertionSuccess();
}

TEST(MainWindowConstruction, CallsTheFeaturesInTheFixedOrder)
{
    test::TempDataDir data;
    auto log = std::make_shared<CallLog>();
    auto w = make_window(log);
    EXPECT_TRUE(in_order(log->calls,
                         {
                             "backtest.set_default_cache_dir tickvault_cache",
                             "holidays.should_auto_update",
                             "timetable.load_running",
                             "timetable.create_engine",
                             "tools.mem_release_maybe_autostart",
                             "hotkeys.setup_shortcuts",
                             "grid.refresh_calendar",
                             "reminders.start_reminder_checker",
                             "reminders.update_clock",
                             "styles.apply_styles",
                             "grid.update_window_background",
                             "grid.update_lock_button",
                             "grid.ensure_desktop_lock_timer",
                         }));
    EXPECT_FALSE(w->state().in_startup);
    EXPECT_FALSE(w->widgets().countdown_timer->isActive());
    EXPECT_EQ(w->widgets().edge_highlight, nullptr);
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_FALSE(w->isVisible());
}

TEST(MainWindowConstruction, TimetableAutostartIsDeferredTwoSecondsOnlyWhenItWasRunning)
{
    test::TempDataDir data;
    for (bool running : {false, true}) {
        SCOPED_TRACE(running);
        auto log = std::make_shared<CallLog>();
        log->timetable_running = running;
        // The entry is filed somewhere inside construction: its deadline lies two
        // seconds after a moment between these two readings of the queue's clock,
        // however long a loaded machine takes to build the window.
        const double before =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        auto w = make_window(log);
        DeferQueue& q = w->defer_queue();
        const double after = q.now();
        EXPECT_EQ(q.contains("schedule_autostart"), running);
        if (running) {
            const double deadline = *q.deadline("schedule_autostart");
            EXPECT_GE(deadline, before + 2.0 - 0.01);
            EXPECT_LE(deadline, after + 2.0 + 0.01);
        }
        EXPECT_FALSE(log->calls.contains("timetable.autostart"));
    }
}

TEST(MainWindowConstruction, AbsentModulesAreSkipped)
{
    test::TempDataDir data;
    auto log = std::make_shared<CallLog>();
    log->modules_present = false;
    log->timetable_running = true;
    auto w = make_window(log);
    EXPECT_FALSE(log->calls.contains("timetable.load_running"));
    EXPECT_FALSE(log->calls.contains("timetable.create_engine"));
    EXPECT_FALSE(log->calls.filter("backtest.set_default_cache_dir").size());
    EXPECT_FALSE(w->state().schedule_running);
    EXPECT_FALSE(w->state().schedule_engine);
    EXPECT_FALSE(w->defer_queue().contains("schedule_autostart"));
}

TEST(MainWindowConstruction, HolidayUpdateCheckFailureSchedulesTheUpdate)
{
    test::TempDataDir data;
    auto log = std::make_shared<CallLog>();
    log->holiday_update_throws = true;
    auto w = make_window(log);
    EXPECT_TRUE(w->state().need_holiday);
}

TEST(MainWindowConstruction, RateLimiterIsDisabledOnlyByExactlyOne)
{
    test::TempDataDir data;
    const QByteArray saved = qgetenv("CLOUD_GUARD_DISABLE");
    for (auto [value, enabled] :
         std::vector<std::pair<const char*, bool>>{{"1", false}, {"0", true}, {"", true}, {"1 ", true}}) {
        SCOPED_TRACE(value);
        qputenv("CLOUD_GUARD_DISABLE", value);
        auto w = make_window(std::make_shared<CallLog>());
        ASSERT_TRUE(w->state().cloud_guard);
        const double now = 1.7e9;
        for (int i = 0; i < 12; ++i)
            w->state().cloud_guard->commit(now + i);
        // An enabled limiter refuses after ten transfers within the hour.
        EXPECT_EQ(w->state().cloud_guard->check(now + 20).allowed, !enabled);
        EXPECT_EQ(w->state().cloud_guard->path(), data.file("cloud_rate_limit.json"));
        w->state().cloud_guard->wait_for_saves();
    }
    qputenv("CLOUD_GUARD_DISABLE", saved);
}

TEST(MainWindowConstruction, ReminderPanelFollowsItsSetting)
{
    test::TempDataDir data;
    test::write_bytes(data.file("config.json"), R"({"show_reminders_in_right": false})");
    auto w = make_window(std::make_shared<CallLog>());
    ASSERT_NE(w->widgets().reminder_container, nullptr);
    EXPECT_TRUE(w->widgets().reminder_container->isHidden());
}

// A first start's own files (the empty reminders list, the settings of a
// one-time migration) are written once the window is up, not before.
TEST(MainWindowConstruction, AFirstStartWritesItsFilesAfterTheFirstFrame)
{
    test::TempDataDir data;
    auto w = make_window(std::make_shared<CallLog>());
    EXPECT_FALSE(QFile::exists(data.file("reminders.json")));
    EXPECT_FALSE(QFile::exists(data.file("config.json")));
    w->after_first_frame();
    EXPECT_TRUE(w->defer_queue().contains("reminders_write_back"));
    EXPECT_TRUE(w->defer_queue().contains("notepad_settings_write"));
    w->defer_queue().fire();
    EXPECT_EQ(test::read_bytes(data.file("reminders.json")), QByteArray("[]"));
    EXPECT_EQ(Config().get("notepad_btn_v102_migrated"), true);
}

TEST(MainWindowConstruction, TheStartUpReminderCheckWaitsForTheFirstFrame)
{
    test::TempDataDir data;
    auto log = std::make_shared<CallLog>();
    auto w = make_window(log);
    EXPECT_FALSE(log->calls.contains("reminders.check_reminders_on_startup"));
    w->after_first_frame();
    EXPECT_TRUE(w->defer_queue().contains("startup_reminders"));
    w->defer_queue().fire();
    EXPECT_EQ(log->calls.count("reminders.check_reminders_on_startup"), 1);
}

// The real reminder services: a task due at start-up pops up once, over the
// window already on screen, and a check later in the minute shows it no more.
TEST(MainWindowConstruction, ATaskDueAtStartUpPopsUpOnceAfterTheWindowIsShown)
{
    for (int attempt = 0;; ++attempt) {
        test::TempDataDir data;
        const QDateTime now = QDateTime::currentDateTime();
        test::write_bytes(data.file("tasks.json"),
                          QStringLiteral(R"([{"id": 1, "name": "买菜", "date": "%1", "task_type": "once",
                                             "remind_time": "%2"}])")
                              .arg(now.toString("yyyy-MM-dd"), now.toString("HH:mm"))
                              .toUtf8());
        AppFeatures features = AppFeatures::null_features();
        features.reminders.reset(); // the window's own
        BrindleCalendarApp* window = nullptr;
        QStringList popups;
        bool window_shown = true;
        set_dialog_answer_hook([&](QDialog& d) {
            if (auto* text = d.findChild<QLabel*>("msg_label")) {
                popups << text->text().section('\n', 0, 0);
                window_shown = window_shown && window && window->isVisible();
            }
            d.reject();
        });
        {
            BrindleCalendarApp w(std::move(features));
            window = &w;
            EXPECT_TRUE(popups.isEmpty()); // nothing inside construction
            w.show();
            w.after_first_frame();
            w.defer_queue().fire();
            w.features().reminders->check_reminders_on_startup(); // a later check in the same minute
            w.defer_queue().fire();
            window = nullptr;
        }
        set_dialog_answer_hook({});
        // A minute that turned during the start tells nothing: the task was due in the one before.
        if (QDateTime::currentDateTime().toString("HH:mm") != now.toString("HH:mm") && attempt < 2)
            continue;
        EXPECT_EQ(popups, QStringList{QStringLiteral("任务：买菜")});
        EXPECT_TRUE(window_shown);
        break;
    }
}

// What a player could not play reaches crash.log (once for files that fail
// again and again), and the reminder player's failures the sound's watch.
TEST(MainWindowConstruction, APlayersFailureIsLoggedAndTheReminderSoundsFailureTold)
{
    test::TempDataDir data;
    AppFeatures features = AppFeatures::null_features();
    features.reminders.reset(); // the window's own
    BrindleCalendarApp w(std::move(features));
    w.after_first_frame();
    w.defer_queue().fire();
    auto* services = dynamic_cast<AppReminderServices*>(w.features().reminders.get());
    ASSERT_NE(services, nullptr);
    ASSERT_NE(w.widgets().player, nullptr);
    test::SignalCounter told(&services->sound_watch(), &ReminderSoundWatch::sound_failed);

    const QString music = data.file(QStringLiteral("提醒音.wav"));
    const QString course = data.file(fs_decode("课\xff.wav"));
    for (int i = 0; i < 2; ++i) {
        emit w.widgets().player->playbackFailed(fs_local_file_url(music), QStringLiteral("文件或文件夹不存在"), {});
        emit w.widgets().sch_player->playbackFailed(fs_local_file_url(course), QStringLiteral("无法解码"),
                                                    QStringLiteral("Could not open file"));
    }
    ASSERT_EQ(told.count(), 2);
    EXPECT_EQ(told.at(0).at(0).toString(), QStringLiteral("提醒音.wav：文件或文件夹不存在"));
    const QString log = QString::fromUtf8(test::read_bytes(data.file("crash.log")));
    EXPECT_EQ(log.count(QStringLiteral("无法播放 %1：文件或文件夹不存在").arg(music)), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("无法播放 %1：无法解码（Could not open file）").arg(course)), 1);
}

TEST(MainWindowConstruction, MediaThreadOwnsThePlayersAndEndsWithTheWindow)
{
    test::TempDataDir data;
    auto w = make_window(std::make_shared<CallLog>());
    // Made after the first frame, through the deferral queue.
    EXPECT_EQ(w->widgets().media_thread, nullptr);
    w->after_first_frame();
    EXPECT_TRUE(w->defer_queue().contains("media_init"));
    w->defer_queue().fire();
    GuardedThread* media = w->widgets().media_thread;
    ASSERT_NE(media, nullptr);
    EXPECT_TRUE(media->isRunning());
    EXPECT_TRUE(_is_live_thread(media));
    for (DeferredMediaPlayer* p : {w->widgets().player, w->widgets().sch_player, w->widgets().sch_tip_player}) {
        EXPECT_EQ(p->thread(), media);
        // Nothing has played yet, so no media back end is loaded.
        EXPECT_EQ(p->backend(), nullptr);
    }
    w.reset();
    EXPECT_FALSE(_is_live_thread(media));
}

const QStringList SHUTDOWN_ORDER = {
    "hotkeys.unbind_all_and_detach",
    "hotkeys.uninstall_dblctrl_hook",
    "hotkeys.remove_dblctrl_filter",
    "market.stop_refresh_timer",
    "market.close_chart_window",
    "reminders.stop_reminder_sound",
    "timetable.stop_engine 0.25",
    "timetable.stop_course_main",
    "timetable.stop_reminder_timer",
    "fs.stop_verify_timer",
    "fs.cancel_index_work",
    "fs.cancel_verify 1",
    "fs.stop_usn_monitors",
    "fs.checkpoint_all 250",
    "fm.cancel_and_wait_worker 250",
    "backtest.stop_run_and_wait 250",
    "backtest.wait_minute_worker 250",
    "backtest.close_minute_popup",
    "fs.stop_watch_registration 250",
};

// The exit gate's clock held still, so that every bound of the close reads
// as the budget cuts it (real waits still wait).
struct StillClock {
    qint64 now_ms_ = 0;
    StillClock()
    {
        _set_live_thread_gate_hooks({[this] { return now_ms_; }, {}});
    }
    ~StillClock() { _set_live_thread_gate_hooks({}); }
    StillClock(const StillClock&) = delete;
    StillClock& operator=(const StillClock&) = delete;
};

TEST(MainWindowCountdown, EndShowsTheBottomRightPopUpAndTheListsStayShort)
{
    test::TempDataDir data;
    auto log = std::make_shared<CallLog>();
    auto w = make_window(log);
    w->widgets().countdown_hour_combo->setCurrentIndex(0);
    w->widgets().countdown_min_combo->setCurrentText(QStringLiteral("01"));
    w->widgets().countdown_start_btn->click();
    for (int tick = 0; tick < 60; ++tick)
        w->state().countdown->update_countdown();
    EXPECT_EQ(w->widgets().countdown_remain_label->text(), QStringLiteral("时间到！"));
    // The pop-up comes from a clean turn of the event loop.
    for (int turn = 0; turn < 5 && !log->calls.contains("reminders.show_bottom_right_message 主人，倒计时时间到啦！");
         ++turn)
        QCoreApplication::processEvents();
    EXPECT_TRUE(log->calls.contains("reminders.show_bottom_right_message 主人，倒计时时间到啦！"))
        << log->calls.join(", ").toStdString();

    // A hundred hours or sixty minutes open as a short scrolling list.
    w->show();
    for (QComboBox* combo : {w->widgets().countdown_hour_combo, w->widgets().countdown_min_combo}) {
        combo->showPopup();
        const QWidget* list = combo->view()->window();
        const int row = combo->view()->sizeHintForRow(0);
        ASSERT_GT(row, 0);
        EXPECT_LE(list->height(), (combo->maxVisibleItems() + 1) * row + 12) << combo->count();
        combo->hidePopup();
    }
}

TEST(MainWindowShutdown, StopsEverythingInOrderSavesAndAccepts)
{
    test::TempDataDir data;
    const StillClock clock;
    auto log = std::make_shared<CallLog>();
    auto w = make_window(log);
    GuardedThread* media = w->widgets().media_thread;
    log->calls.clear();
    EXPECT_TRUE(w->close());
    EXPECT_EQ(log->calls, SHUTDOWN_ORDER);
    EXPECT_TRUE(w->state().closing);
    EXPECT_EQ(w->widgets().media_thread, nullptr);
    EXPECT_FALSE(_is_live_thread(media));

    const QJsonDocument saved = QJsonDocument::fromJson(test::read_bytes(data.file("window_config.json")));
    EXPECT_TRUE(saved["geometry"].isString());
    EXPECT_TRUE(saved["splitter_state"].isString());
    EXPECT_EQ(saved["reminder_column_widths"].toArray().size(), 3);
    EXPECT_TRUE(QFile::exists(data.file("config.json")));

    // Closed once: the deferral queue takes nothing any more.
    w->defer_queue()._defer(
        0, [] {}, "late");
    EXPECT_FALSE(w->defer_queue().contains("late"));
}

TEST(MainWindowShutdown, AFailingStepDoesNotStopTheRest)
{
    test::TempDataDir data;
    const StillClock clock;
    auto log = std::make_shared<CallLog>();
    auto w = make_window(log);
    log->calls.clear();
    log->throw_in = "fs.cancel_index_work";
    EXPECT_TRUE(w->close());
    EXPECT_EQ(log->calls, SHUTDOWN_ORDER);
    EXPECT_TRUE(QFile::exists(data.file("window_config.json")));
    EXPECT_TRUE(test::read_bytes(data.file("crash.log")).contains("closeEvent:fs_index"));
}

// A market worker that ends only once told to stop.
class StopFlagThread : public QThread {
    Q_DISABLE_COPY_MOVE(StopFlagThread)
public:
    StopFlagThread() = default;
    std::atomic<bool> stop_{false};
    void run() override
    {
        while (!stop_)
            msleep(1);
    }
};

TEST(MainWindowShutdown, MarketWorkersAreAllToldToStopBeforeAnyIsWaitedFor)
{
    test::TempDataDir data;
    // The close's budget stands still: on a loaded machine its saves could
    // spend it before the workers' waits, which then wait for nothing.
    const StillClock clock;
    auto log = std::make_shared<CallLog>();
    StopFlagThread spark, kline, idle;
    spark.start();
    kline.start();
    bool spark_interrupted_when_kline_stopped = true;
    log->market_workers = {
        {&spark,
         [&] {
             log->calls << "stop spark";
             spark.stop_ = true;
         }},
        {&idle, [&] { log->calls << "stop idle"; }}, // not running: skipped
        {&kline,
         [&] {
             log->calls << "stop kline";
             spark_interrupted_when_kline_stopped = spark.isInterruptionRequested();
             kline.stop_ = true;
         }},
    };
    // The close's wait for each worker waits for its end: a worker told to
    // stop may be scheduled later than the close's own bound on a loaded
    // machine, which would leave it running past the test.
    QList<QThread*> waited;
    _set_live_thread_gate_hooks({[&clock] { return clock.now_ms_; },
                                 [&](QThread* thread, int timeout_ms) {
                                     const bool worker = thread == &spark || thread == &kline;
                                     waited << thread;
                                     return thread->wait(QDeadlineTimer(worker ? 30000 : timeout_ms));
                                 }});
    auto w = make_window(log);
    log->calls.clear();
    w->close();
    EXPECT_TRUE(
        in_order(log->calls, {"market.stop_refresh_timer", "stop spark", "stop kline", "market.close_chart_window"}));
    EXPECT_FALSE(log->calls.contains("stop idle"));
    EXPECT_FALSE(spark_interrupted_when_kline_stopped);
    EXPECT_TRUE(waited.contains(&spark) && waited.contains(&kline));
    EXPECT_TRUE(spark.isFinished());
    EXPECT_TRUE(kline.isFinished());
}

// A column width the user dragged a moment before the close, on a disk that
// takes its time: the close writes it with its own saves, and the close's
// deadline, long passed, cannot end the process while that write is still on
// its way to the disk.
TEST(MainWindowShutdown, ASettingHeldBackIsSavedByTheCloseOnASlowDisk)
{
    test::TempDataDir data;
    test::HandClockDeadline clock;
    auto log = std::make_shared<CallLog>();
    auto w = make_window(log);
    Config& config = w->config();
    // Stands for a table's drag at rest: its width waits for a timer.
    bool held_back = true;
    const PendingSetting drag([&] {
        if (std::exchange(held_back, false))
            save_setting_later([&] { config.set("bt_trade_col_ratios", Json::array({0.25, 0.75})); }, {});
    });
    arm_exit_deadline(420);
    clock.now_ms_ += 1000;

    int ended_while_on_its_way = -1;
    {
        test::HeldLineDisk disk;
        // The disk's side: once the width's write is held, the deadline is
        // asked whether it may end the process; then the disk answers.
        std::thread disk_side([&] {
            for (int i = 0; i < 30000 && disk.started_elsewhere() == 0; ++i)
                QThread::msleep(1);
            ended_while_on_its_way = _poll_exit_deadline() ? 1 : 0;
            disk.release();
        });
        w->close();
        disk_side.join();
        EXPECT_GE(disk.started_elsewhere(), 1) << "the width went to the line of writes";
    }
    EXPECT_EQ(ended_while_on_its_way, 0);
    EXPECT_TRUE(clock.ends_.empty());
    EXPECT_FALSE(held_back) << "the close flushed it";
    EXPECT_EQ(load_json(config_file())["bt_trade_col_ratios"], Json::array({0.25, 0.75}));
}

// Workers that never end (the file-management, backtest and minute-bar
// workers, the timetable engine and a market worker) and a SIGTERM: the
// window's state and the settings are written before any wait, and every
// wait of the close takes what is left of one budget, so the waits end
// within a quarter of a second on the gate's hand-set clock, where each hung
// wait spends its whole bound.
TEST(MainWindowShutdown, HungWorkersAndASigtermCloseWithinAQuarterSecond)
{
    test::TempDataDir data;
    auto log = std::make_shared<CallLog>();
    qint64 now_ms = 1000;
    const QStringList hung = {"timetable.stop_engine", "fm.cancel_and_wait_worker", "backtest.stop_run_and_wait",
                              "backtest.wait_minute_worker"};
    bool saved_before_the_waits = true;
    log->on_wait = [&](const QString& call, int ms) {
        saved_before_the_waits = saved_before_the_waits && QFile::exists(data.file("window_config.json"))
            && QFile::exists(data.file("config.json"));
        if (hung.contains(call))
            now_ms += ms;
    };
    StopFlagThread market; // told to stop, it goes on
    market.start();
    log->market_workers = {{&market, [&] { log->calls << "stop market"; }}};
    _set_live_thread_gate_hooks({[&] { return now_ms; },
                                 [&](QThread* thread, int ms) {
                                     if (thread == &market) {
                                         saved_before_the_waits =
                                             saved_before_the_waits && QFile::exists(data.file("window_config.json"));
                                         now_ms += ms;
                                         return false;
                                     }
                                     return thread->wait(QDeadlineTimer(ms)); // the media thread ends at once
                                 }});
    auto w = make_window(log);
    TerminationSignals* term = TerminationSignals::install(QCoreApplication::instance());
    ASSERT_NE(term, nullptr);
    QObject::connect(term, &TerminationSignals::terminationRequested, w.get(), [&] { w->close(); });
    log->calls.clear();
    const qint64 start_ms = now_ms;

    ::raise(SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->state().closing; }, 20000));
    // The market worker, first to be waited for, spent the budget; every
    // later worker is still told to stop, with nothing left to wait.
    EXPECT_TRUE(in_order(log->calls,
                         {"stop market", "timetable.stop_engine 0", "fm.cancel_and_wait_worker 0",
                          "backtest.stop_run_and_wait 0", "backtest.wait_minute_worker 0"}));
    EXPECT_LE(now_ms - start_ms, 250);
    EXPECT_TRUE(saved_before_the_waits);

    _set_live_thread_gate_hooks({});
    market.stop_ = true;
    market.wait();
}

// Program threads the close knows only through the registry (a cloud call of
// run_async, a notebook load) that stop once asked: they are asked as the
// close begins, so they wind down beside the hung workers instead of waiting
// for their turn at the gate, and the close's waits end within their budget,
// leaving the rest of the half second to the process's end.
TEST(MainWindowShutdown, RegisteredThreadsAreAskedAtTheStartAndTheWaitsLeaveMargin)
{
    test::TempDataDir data;
    auto log = std::make_shared<CallLog>();
    std::atomic<qint64> now_ms{1000};
    // Once asked, the thread ends within a millisecond, and a finished
    // thread no longer reports the request: it records that it saw it.
    std::atomic<bool> saw_request{false};
    std::unique_ptr<GuardedThread> cloud_call(GuardedThread::create([&saw_request] {
        while (!QThread::currentThread()->isInterruptionRequested())
            QThread::msleep(1);
        saw_request = true;
    }));
    const QStringList hung = {"timetable.stop_engine",       "fs.checkpoint_all",
                              "fm.cancel_and_wait_worker",   "backtest.stop_run_and_wait",
                              "backtest.wait_minute_worker", "fs.stop_watch_registration"};
    std::optional<bool> asked_before_first_wait;
    log->on_wait = [&](const QString& call, int ms) {
        if (!asked_before_first_wait)
            asked_before_first_wait = saw_request || cloud_call->isInterruptionRequested();
        if (hung.contains(call))
            now_ms += ms;
    };
    start_thread(cloud_call.get());
    _set_live_thread_gate_hooks({[&] { return now_ms.load(); }, {}});
    auto w = make_window(log);
    log->calls.clear();
    const qint64 start_ms = now_ms;

    EXPECT_TRUE(w->close());
    EXPECT_EQ(asked_before_first_wait, std::optional<bool>(true));
    EXPECT_TRUE(cloud_call->wait(QDeadlineTimer(20000)));
    EXPECT_LE(now_ms - start_ms, 250);
    EXPECT_TRUE(QFile::exists(data.file("config.json")));
    _set_live_thread_gate_hooks({});
    QCoreApplication::sendPostedEvents();
}

TEST(DownloadTokenHooks, ForwardToTheEngineAndRegisterOnlyWithBothModules)
{
    auto log = std::make_shared<CallLog>();
    AppFeatures f = test::recording_features(log);
    DownloadTokenHooks hooks = _download_token_hooks(*f.backtest);
    EXPECT_FALSE(hooks.fetch("u", "wrong", 8));
    EXPECT_EQ(hooks.get(), "tok");
    hooks.clear();
    hooks.set_("abc", 0);
    EXPECT_EQ(log->calls,
              QStringList({"backtest.fetch u wrong 8", "backtest.get_token", "backtest.set_token '' 0 ''",
                           "backtest.set_token 'abc' 0 ''"}));

    log->calls.clear();
    _register_download_token_hooks(*f.cloud, *f.backtest);
    EXPECT_EQ(log->calls, QStringList({"cloud.register_hooks"}));
    log->calls.clear();
    log->modules_present = false;
    _register_download_token_hooks(*f.cloud, *f.backtest);
    EXPECT_TRUE(log->calls.isEmpty());
}

// The close stops only what runs. The program's own window, closed before
// its first frame and with no sound ever played, starts no thread (not the
// media thread, not a checkpoint, not a worker) and makes no player.
TEST(MainWindowShutdown, ACloseWithNothingStartedStartsNothing)
{
    test::TempDataDir data;
    BrindleCalendarApp w(make_app_features());
    const int running_before = _running_live_threads();
    QMutex lock;
    QStringList started;
    _set_live_thread_gate_hooks({{}, {}, [&](QThread* t) {
                                     const QMutexLocker guard(&lock);
                                     started.append(t->objectName());
                                 }});
    EXPECT_TRUE(w.close());
    _set_live_thread_gate_hooks({});
    EXPECT_TRUE(started.isEmpty()) << started.join(u',').toStdString();
    EXPECT_EQ(w.widgets().player, nullptr);
    EXPECT_LE(_running_live_threads(), running_before);
}

TEST(MainWindowNullFeatures, OpensAndClosesCleanly)
{
    test::TempDataDir data;
    BrindleCalendarApp w(AppFeatures::null_features());
    w.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.close());
    EXPECT_EQ(_wait_all_live_threads(), 0);
}

} // namespace
} // namespace brindle
