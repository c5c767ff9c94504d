#include "Calendar/core/config.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/task_manager.h"
#include "Calendar/reminders/reminder_checker.h"
#include "Calendar/reminders/reminder_popup.h"
#include "Calendar/reminders/reminder_sound_player.h"
#include "Calendar/reminders/status_clock.h"
#include "fake_media_port.h"
#include "support/temp_data_dir.h"

#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace brindle;

namespace {

QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

class ReminderCheckerTest : public ::testing::Test {
protected:
    test::TempDataDir data_;
    ReminderManager reminders_;
    TaskManager tasks_;
    QDateTime now_ = at("2026-03-01 08:00:07");
    QStringList shown_;
    ReminderChecker checker_{reminders_, tasks_, [this](const QString& m) { shown_ << m; }, [this] { return now_; }};

    void add_task(const char* name, const Json& remind_time, const char* date = "2026-03-01")
    {
        tasks_.add_task(QString::fromUtf8(name), QString::fromLatin1(date), QStringLiteral("once"),
                        QStringLiteral("none"), nullptr, nullptr, remind_time);
    }
};

TEST_F(ReminderCheckerTest, DueReminderAndTaskPopUpOncePerMinuteReminderFirst)
{
    add_task("买菜", "08:00");
    reminders_.add_reminder(QStringLiteral("开会"), QStringLiteral("2026-03-01 08:00"), 1);

    checker_.check_and_notify_reminders();
    ASSERT_EQ(
        shown_,
        (QStringList{QStringLiteral("提醒事项：开会\n时间：08:00:07"), QStringLiteral("任务：买菜\n时间：08:00:07")}));

    now_ = at("2026-03-01 08:00:17");
    checker_.check_and_notify_reminders();
    now_ = at("2026-03-01 08:00:57");
    checker_.check_and_notify_reminders();
    EXPECT_EQ(shown_.size(), 2);

    // The next minute is not the reminder's; the task is not due either.
    now_ = at("2026-03-01 08:01:07");
    checker_.check_and_notify_reminders();
    EXPECT_EQ(shown_.size(), 2);
}

TEST_F(ReminderCheckerTest, RemindTimeForms)
{
    add_task("no leading zeros", "8:0"); // means 08:00
    add_task("empty", "");
    add_task("null", nullptr);
    add_task("other minute", "08:01");
    add_task("other day", "08:00", "2026-03-02");
    const long long archived =
        tasks_
            .add_task(QStringLiteral("archived"), QStringLiteral("2026-03-01"), QStringLiteral("once"),
                      QStringLiteral("none"), nullptr, nullptr, "08:00")["id"]
            .get<long long>();
    tasks_.archive_tasks({archived});

    checker_.check_and_notify_reminders();
    EXPECT_EQ(shown_, QStringList{QStringLiteral("任务：no leading zeros\n时间：08:00:07")});
}

TEST_F(ReminderCheckerTest, MalformedRemindTimeLogsItsLineAtEveryCheckAndOthersStillFire)
{
    add_task("bad seconds", "08:00:00");
    add_task("bad words", "8点");
    add_task("good", "08:00");

    testing::internal::CaptureStdout();
    checker_.check_and_notify_reminders();
    const std::string first = testing::internal::GetCapturedStdout();
    EXPECT_EQ(shown_, QStringList{QStringLiteral("任务：good\n时间：08:00:07")});

    const std::string line = "任务提醒检查失败: ";
    size_t count = 0;
    for (size_t pos = first.find(line); pos != std::string::npos; pos = first.find(line, pos + 1))
        ++count;
    EXPECT_EQ(count, 2u) << first;

    testing::internal::CaptureStdout();
    now_ = at("2026-03-01 08:00:17");
    checker_.check_and_notify_reminders();
    EXPECT_NE(testing::internal::GetCapturedStdout().find(line), std::string::npos);
    EXPECT_EQ(shown_.size(), 1);
}

TEST_F(ReminderCheckerTest, TaskPopUpFailureIsReportedAndTheNextTaskStillFires)
{
    add_task("first", "08:00");
    add_task("second", "08:00");
    ReminderChecker failing(
        reminders_, tasks_,
        [this](const QString& m) {
            if (m.contains(QStringLiteral("first")))
                throw std::runtime_error("popup broke");
            shown_ << m;
        },
        [this] { return now_; });

    testing::internal::CaptureStdout();
    failing.check_and_notify_reminders();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("任务提醒检查失败: popup broke"), std::string::npos);
    EXPECT_EQ(shown_, QStringList{QStringLiteral("任务：second\n时间：08:00:07")});
}

TEST_F(ReminderCheckerTest, TaskRecordWithoutTypeDoesNotHoldBackTheOthers)
{
    test::write_bytes(tasks_file(), R"([{"id": 1, "name": "untyped", "date": "2026-03-01", "remind_time": "08:00"},
        {"id": 2, "name": "typed", "date": "2026-03-01", "task_type": "once", "remind_time": "08:00"}])");
    tasks_.reload();

    checker_.check_and_notify_reminders();
    EXPECT_EQ(shown_, QStringList{QStringLiteral("任务：typed\n时间：08:00:07")});
}

TEST_F(ReminderCheckerTest, AReminderPopUpFailureEndsTheShowingAndWhatIsBehindItWaits)
{
    add_task("task", "08:00");
    reminders_.add_reminder(QStringLiteral("开会"), QStringLiteral("2026-03-01 08:00"), 1);
    bool broken = true;
    ReminderChecker failing(
        reminders_, tasks_,
        [&](const QString& m) {
            if (broken)
                throw std::runtime_error("sound broke");
            shown_ << m;
        },
        [this] { return now_; });
    EXPECT_THROW(failing.check_reminders_on_startup(), std::runtime_error);
    EXPECT_EQ(failing.waiting(), 1);

    // The next check shows the task that waited, once; the failed reminder
    // counts as notified.
    broken = false;
    now_ = at("2026-03-01 08:00:17");
    failing.check_and_notify_reminders();
    EXPECT_EQ(shown_, QStringList{QStringLiteral("任务：task\n时间：08:00:07")});
    EXPECT_EQ(failing.waiting(), 0);
}

// A pop-up runs its own event loop while it is open, so the periodic check
// goes on: what falls due meanwhile is shown after it, in order.
TEST_F(ReminderCheckerTest, WhatFallsDueWhileAPopUpIsOpenIsShownAfterItInOrder)
{
    reminders_.add_reminder(QStringLiteral("开会"), QStringLiteral("2026-03-01 08:00"), 1);
    reminders_.add_reminder(QStringLiteral("复盘"), QStringLiteral("2026-03-01 08:02"), 1);
    add_task("买菜", "08:02");
    int open = 0;
    int most_open = 0;
    int looked_while_open = 0;
    ReminderChecker periodic(
        reminders_, tasks_,
        [&](const QString& m) {
            most_open = std::max(most_open, ++open);
            shown_ << m;
            if (shown_.size() == 1) {
                // Left open from 08:00 until 08:03, until the checker has
                // looked at least once meanwhile.
                now_ = at("2026-03-01 08:02:04");
                EXPECT_TRUE(QTest::qWaitFor([&] { return looked_while_open > 0; }, 30000));
                now_ = at("2026-03-01 08:03:00");
            }
            --open;
        },
        [&] {
            if (open > 0)
                ++looked_while_open;
            return now_;
        });
    periodic.start_reminder_checker(10);
    ASSERT_TRUE(QTest::qWaitFor([this] { return shown_.size() >= 3; }, 30000));
    EXPECT_EQ(
        shown_,
        (QStringList{QStringLiteral("提醒事项：开会\n时间：08:00:07"), QStringLiteral("提醒事项：复盘\n时间：08:02:04"),
                     QStringLiteral("任务：买菜\n时间：08:02:04")}));
    EXPECT_EQ(most_open, 1);
}

// A key set is emptied as a whole once it passes 1000 keys, so within the
// same minute every task fires again.
TEST_F(ReminderCheckerTest, FullTaskKeySetIsEmptiedSoTheTasksFireAgain)
{
    for (const int tasks : {1000, 1001}) {
        SCOPED_TRACE(tasks);
        Json records = Json::array();
        for (int i = 1; i <= tasks; ++i)
            records.push_back({{"id", i},
                               {"name", "t" + std::to_string(i)},
                               {"date", "2026-03-01"},
                               {"task_type", "once"},
                               {"remind_time", "08:00"}});
        save_json(tasks_file(), records);
        tasks_.reload();
        ReminderChecker checker(
            reminders_, tasks_, [this](const QString& m) { shown_ << m; }, [this] { return now_; });
        shown_.clear();
        checker.check_and_notify_reminders();
        EXPECT_EQ(shown_.size(), tasks);
        checker.check_and_notify_reminders();
        EXPECT_EQ(shown_.size(), tasks == 1000 ? 1000 : 2 * tasks);
    }
}

TEST_F(ReminderCheckerTest, PeriodicTimerRunsEveryTenSeconds)
{
    EXPECT_EQ(checker_.check_interval_ms(), std::nullopt);
    checker_.start_reminder_checker();
    EXPECT_EQ(checker_.check_interval_ms(), 10000);
}

// The whole road with the real pop-up: each due item rings, shows its text in
// a pop-up, and "知道了" stops the sound.
TEST_F(ReminderCheckerTest, DueItemsGoThroughSoundAndPopUp)
{
    Config config;
    test::FakeMediaPort media;
    ReminderSoundPlayer sound(config, media, [] { return true; });
    ReminderPopup popup(config, sound, [] { return nullptr; });
    ReminderChecker real(
        reminders_, tasks_, [&](const QString& m) { popup.show_bottom_right_message(m); }, [this] { return now_; });
    add_task("买菜", "08:00");
    reminders_.add_reminder(QStringLiteral("开会"), QStringLiteral("2026-03-01 08:00"), 1);

    QStringList texts;
    set_dialog_answer_hook([&](QDialog& dialog) {
        texts << dialog.findChild<QLabel*>(QStringLiteral("msg_label"))->text();
        dialog.findChild<QPushButton*>(QStringLiteral("ok_btn"))->click();
    });
    real.check_and_notify_reminders();
    real.check_and_notify_reminders();
    set_dialog_answer_hook({});

    EXPECT_EQ(
        texts,
        (QStringList{QStringLiteral("提醒事项：开会\n时间：08:00:07"), QStringLiteral("任务：买菜\n时间：08:00:07")}));
    // Each pop-up: the ring's own stop, then the button's stop.
    EXPECT_EQ(media.calls_, (QStringList{"stop", "stop", "stop", "stop"}));
}

TEST(StatusClockTest, TickRequeuesUnderClockThenShowsTheTime)
{
    QLabel label;
    QStringList queued;
    StatusClock clock([&](double ms, std::function<void()>,
                          const QString& key) { queued << QStringLiteral("%1@%2").arg(key).arg(ms); },
                      [&] { return &label; }, [] { return at("2026-03-01 14:03:27"); });
    clock.update_clock();
    EXPECT_EQ(queued, QStringList{"clock@1000"});
    EXPECT_EQ(label.text(), QStringLiteral("当前时间: 14:03:27"));
}

TEST(StatusClockTest, MissingLabelIsLoggedAndTheClockStillReArms)
{
    test::TempDataDir data;
    int queued = 0;
    StatusClock clock([&](double, std::function<void()>, const QString&) { ++queued; }, [] { return nullptr; });
    EXPECT_NO_THROW(clock.update_clock());
    EXPECT_EQ(queued, 1);
    EXPECT_TRUE(test::read_bytes(data.file("crash.log")).contains("update_clock"));
}

} // namespace
