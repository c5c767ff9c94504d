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
    test::TempDataDir data;
    ReminderManager reminders;
    TaskManager tasks;
    QDateTime now = at("2026-03-01 08:00:07");
    QStringList shown;
    ReminderChecker checker{reminders, tasks, [this](const QString& m) { shown << m; }, [this] { return now; }};

    void add_task(const char* name, const Json& remind_time, const char* date = "2026-03-01")
    {
        tasks.add_task(QString::fromUtf8(name), QString::fromLatin1(date), QStringLiteral("once"),
                       QStringLiteral("none"), nullptr, nullptr, remind_time);
    }
};

TEST_F(ReminderCheckerTest, DueReminderAndTaskPopUpOncePerMinuteReminderFirst)
{
    add_task("买菜", "08:00");
    reminders.add_reminder(QStringLiteral("开会"), QStringLiteral("2026-03-01 08:00"), 1);

    checker.check_and_notify_reminders();
    ASSERT_EQ(shown, (QStringList{QStringLiteral("提醒事项：开会\n时间：08:00:07"),
                                  QStringLiteral("任务：买菜\n时间：08:00:07")}));
    EXPECT_TRUE(checker.reminded_today.contains(QStringLiteral("1_2026-03-01 08:00")));
    EXPECT_TRUE(checker._task_reminded_check.contains(QStringLiteral("task_1_2026-03-01_08:00")));

    now = at("2026-03-01 08:00:17");
    checker.check_and_notify_reminders();
    now = at("2026-03-01 08:00:57");
    checker.check_and_notify_reminders();
    EXPECT_EQ(shown.size(), 2);

    // The next minute is not the reminder's; the task is not due either.
    now = at("2026-03-01 08:01:07");
    checker.check_and_notify_reminders();
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(ReminderCheckerTest, RemindTimeForms)
{
    add_task("no leading zeros", "8:0");  // means 08:00
    add_task("empty", "");
    add_task("null", nullptr);
    add_task("other minute", "08:01");
    add_task("other day", "08:00", "2026-03-02");
    const long long archived = tasks.add_task(QStringLiteral("archived"), QStringLiteral("2026-03-01"),
                                              QStringLiteral("once"), QStringLiteral("none"), nullptr, nullptr,
                                              "08:00")["id"].get<long long>();
    tasks.archive_tasks({archived});

    checker.check_and_notify_reminders();
    EXPECT_EQ(shown, QStringList{QStringLiteral("任务：no leading zeros\n时间：08:00:07")});
}

TEST_F(ReminderCheckerTest, MalformedRemindTimeLogsItsLineAtEveryCheckAndOthersStillFire)
{
    add_task("bad seconds", "08:00:00");
    add_task("bad words", "8点");
    add_task("good", "08:00");

    testing::internal::CaptureStdout();
    checker.check_and_notify_reminders();
    const std::string first = testing::internal::GetCapturedStdout();
    EXPECT_EQ(shown, QStringList{QStringLiteral("任务：good\n时间：08:00:07")});

    const std::string line = "任务提醒检查失败: ";
    size_t count = 0;
    for (size_t pos = first.find(line); pos != std::string::npos; pos = first.find(line, pos + 1))
        ++count;
    EXPECT_EQ(count, 2u) << first;

    testing::internal::CaptureStdout();
    now = at("2026-03-01 08:00:17");
    checker.check_and_notify_reminders();
    EXPECT_NE(testing::internal::GetCapturedStdout().find(line), std::string::npos);
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(ReminderCheckerTest, TaskPopUpFailureIsReportedAndTheNextTaskStillFires)
{
    add_task("first", "08:00");
    add_task("second", "08:00");
    ReminderChecker failing(reminders, tasks, [this](const QString& m) {
        if (m.contains(QStringLiteral("first")))
            throw std::runtime_error("popup broke");
        shown << m;
    }, [this] { return now; });

    testing::internal::CaptureStdout();
    failing.check_and_notify_reminders();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("任务提醒检查失败: popup broke"), std::string::npos);
    EXPECT_EQ(shown, QStringList{QStringLiteral("任务：second\n时间：08:00:07")});
}

TEST_F(ReminderCheckerTest, TaskRecordWithoutTypeDoesNotHoldBackTheOthers)
{
    test::write_bytes(tasks_file(), R"([{"id": 1, "name": "untyped", "date": "2026-03-01", "remind_time": "08:00"},
        {"id": 2, "name": "typed", "date": "2026-03-01", "task_type": "once", "remind_time": "08:00"}])");
    tasks.reload();

    checker.check_and_notify_reminders();
    EXPECT_EQ(shown, QStringList{QStringLiteral("任务：typed\n时间：08:00:07")});
}

TEST_F(ReminderCheckerTest, AReminderPopUpFailureEndsTheShowingAndWhatIsBehindItWaits)
{
    add_task("task", "08:00");
    reminders.add_reminder(QStringLiteral("开会"), QStringLiteral("2026-03-01 08:00"), 1);
    bool broken = true;
    ReminderChecker failing(reminders, tasks, [&](const QString& m) {
        if (broken)
            throw std::runtime_error("sound broke");
        shown << m;
    }, [this] { return now; });
    EXPECT_THROW(failing.check_reminders_on_startup(), std::runtime_error);
    EXPECT_EQ(failing.reminded_today.size(), 1);
    EXPECT_EQ(failing._task_reminded_check.size(), 1);
    EXPECT_EQ(failing.waiting(), 1);

    // The next check shows the task that waited.
    broken = false;
    now = at("2026-03-01 08:00:17");
    failing.check_and_notify_reminders();
    EXPECT_EQ(shown, QStringList{QStringLiteral("任务：task\n时间：08:00:07")});
    EXPECT_EQ(failing.waiting(), 0);
}

// A pop-up runs its own event loop while it is open, so the periodic check
// goes on: what falls due meanwhile is shown after it, in order.
TEST_F(ReminderCheckerTest, WhatFallsDueWhileAPopUpIsOpenIsShownAfterItInOrder)
{
    reminders.add_reminder(QStringLiteral("开会"), QStringLiteral("2026-03-01 08:00"), 1);
    reminders.add_reminder(QStringLiteral("复盘"), QStringLiteral("2026-03-01 08:02"), 1);
    add_task("买菜", "08:02");
    int open = 0;
    int most_open = 0;
    ReminderChecker periodic(reminders, tasks, [&](const QString& m) {
        most_open = std::max(most_open, ++open);
        shown << m;
        if (shown.size() == 1) {
            // Left open from 08:00 until 08:03.
            now = at("2026-03-01 08:02:04");
            QTest::qWait(100);
            now = at("2026-03-01 08:03:00");
        }
        --open;
    }, [this] { return now; });
    periodic.start_reminder_checker();
    periodic.reminder_timer->setInterval(10);
    QTest::qWait(100);
    QTest::qWaitFor([this] { return shown.size() >= 3; }, 2000);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("提醒事项：开会\n时间：08:00:07"),
                                  QStringLiteral("提醒事项：复盘\n时间：08:02:04"),
                                  QStringLiteral("任务：买菜\n时间：08:02:04")}));
    EXPECT_EQ(most_open, 1);
}

TEST_F(ReminderCheckerTest, FullTaskKeySetIsEmptiedSoTheTaskFiresAgain)
{
    add_task("task", "08:00");
    for (int i = 0; i < 1000; ++i)
        checker._task_reminded_check.insert(QStringLiteral("old_%1").arg(i));
    checker.check_and_notify_reminders();  // 1001st key: the set is emptied
    EXPECT_TRUE(checker._task_reminded_check.isEmpty());
    checker.check_and_notify_reminders();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_EQ(checker._task_reminded_check.size(), 1);
}

TEST_F(ReminderCheckerTest, PeriodicTimerRunsEveryTenSeconds)
{
    checker.start_reminder_checker();
    ASSERT_NE(checker.reminder_timer, nullptr);
    EXPECT_TRUE(checker.reminder_timer->isActive());
    EXPECT_EQ(checker.reminder_timer->interval(), 10000);
    EXPECT_FALSE(checker.reminder_timer->isSingleShot());
}

// The whole road with the real pop-up: each due item rings, shows its text in
// a pop-up, and "知道了" stops the sound.
TEST_F(ReminderCheckerTest, DueItemsGoThroughSoundAndPopUp)
{
    Config config;
    test::FakeMediaPort media;
    ReminderSoundPlayer sound(config, media, [] { return true; });
    ReminderPopup popup(config, sound, [] { return nullptr; });
    ReminderChecker real(reminders, tasks, [&](const QString& m) { popup.show_bottom_right_message(m); },
                         [this] { return now; });
    add_task("买菜", "08:00");
    reminders.add_reminder(QStringLiteral("开会"), QStringLiteral("2026-03-01 08:00"), 1);

    QStringList texts;
    set_dialog_answer_hook([&](QDialog& dialog) {
        texts << dialog.findChild<QLabel*>(QStringLiteral("msg_label"))->text();
        dialog.findChild<QPushButton*>(QStringLiteral("ok_btn"))->click();
    });
    real.check_and_notify_reminders();
    real.check_and_notify_reminders();
    set_dialog_answer_hook({});

    EXPECT_EQ(texts, (QStringList{QStringLiteral("提醒事项：开会\n时间：08:00:07"),
                                  QStringLiteral("任务：买菜\n时间：08:00:07")}));
    // Each pop-up: the ring's own stop, then the button's stop.
    EXPECT_EQ(media.calls, (QStringList{"stop", "stop", "stop", "stop"}));
}

TEST(StatusClockTest, TickRequeuesUnderClockThenShowsTheTime)
{
    QLabel label;
    QStringList queued;
    StatusClock clock([&](double ms, std::function<void()>, const QString& key) {
        queued << QStringLiteral("%1@%2").arg(key).arg(ms);
    }, [&] { return &label; }, [] { return at("2026-03-01 14:03:27"); });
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
