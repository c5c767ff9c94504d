#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/reminders/countdown.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace brindle;

namespace {

class CountdownTest : public ::testing::Test {
protected:
    QComboBox hour;
    QComboBox minute;
    QPushButton start{QStringLiteral("开始")};
    QLabel remain;
    QTimer timer;
    QStringList shown;
    int beeps = 0;
    Countdown countdown{{&hour, &minute, &start, &remain}, &timer, [this](const QString& m) { shown << m; },
                        [this] {
                            ++beeps;
                            return false;  // no bell: the pop-up still follows
                        }};

    void SetUp() override
    {
        for (int h = 0; h < 100; ++h)
            hour.addItem(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
        QObject::connect(&hour, &QComboBox::currentIndexChanged, [this] { countdown.update_minute_combo(); });
        countdown.update_minute_combo();
    }

    void pick(int h, const QString& m)
    {
        hour.setCurrentIndex(h);
        minute.setCurrentIndex(minute.findText(m));
    }
};

TEST_F(CountdownTest, StartsWithZeroHoursAndFiveMinutes)
{
    EXPECT_EQ(hour.currentText(), QStringLiteral("00"));
    EXPECT_EQ(minute.currentText(), QStringLiteral("05"));
    EXPECT_EQ(minute.count(), 60);
    EXPECT_TRUE(remain.text().isEmpty());
}

TEST_F(CountdownTest, MinuteListFollowsTheHour)
{
    pick(3, QStringLiteral("17"));
    hour.setCurrentIndex(4);
    EXPECT_EQ(minute.currentText(), QStringLiteral("17"));  // kept
    hour.setCurrentIndex(99);
    EXPECT_EQ(minute.count(), 1);
    EXPECT_EQ(minute.currentText(), QStringLiteral("00"));
    hour.setCurrentIndex(2);
    EXPECT_EQ(minute.count(), 60);
    EXPECT_EQ(minute.currentText(), QStringLiteral("00"));
}

TEST_F(CountdownTest, ZeroDurationIsRefusedWithAHint)
{
    pick(0, QStringLiteral("00"));
    QString text;
    set_dialog_answer_hook([&](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        text = box.windowTitle() + "|" + box.text();
        box.done(QMessageBox::Ok);
    });
    countdown.start_countdown();
    set_dialog_answer_hook({});
    EXPECT_EQ(text, QStringLiteral("提示|请设置有效的倒计时时间"));
    EXPECT_EQ(start.text(), QStringLiteral("开始"));
    EXPECT_TRUE(hour.isEnabled());
    EXPECT_FALSE(timer.isActive());
    EXPECT_TRUE(remain.text().isEmpty());
}

TEST_F(CountdownTest, OneMinuteRunsSixtyTicksThenRingsAndPopsUp)
{
    pick(0, QStringLiteral("01"));
    countdown.start_countdown();
    EXPECT_EQ(remain.text(), QStringLiteral("00:01:00"));
    EXPECT_EQ(start.text(), QStringLiteral("停止"));
    EXPECT_FALSE(hour.isEnabled());
    EXPECT_FALSE(minute.isEnabled());
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 1000);

    countdown.update_countdown();
    EXPECT_EQ(remain.text(), QStringLiteral("00:00:59"));
    for (int i = 0; i < 58; ++i)
        countdown.update_countdown();
    EXPECT_TRUE(shown.isEmpty());
    countdown.update_countdown();

    EXPECT_EQ(remain.text(), QStringLiteral("时间到！"));
    EXPECT_EQ(start.text(), QStringLiteral("开始"));
    EXPECT_TRUE(hour.isEnabled());
    EXPECT_FALSE(timer.isActive());
    EXPECT_FALSE(countdown.countdown_running);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(shown, QStringList{QStringLiteral("主人，倒计时时间到啦！")});
}

TEST_F(CountdownTest, LongestAndStopped)
{
    hour.setCurrentIndex(99);
    countdown.start_countdown();
    EXPECT_EQ(countdown.countdown_remaining_seconds, 356400);
    EXPECT_EQ(remain.text(), QStringLiteral("99:00:00"));
    countdown.update_countdown();
    EXPECT_EQ(remain.text(), QStringLiteral("98:59:59"));

    countdown.start_countdown();  // the button while running stops
    EXPECT_EQ(remain.text(), QStringLiteral("已停止"));
    EXPECT_EQ(start.text(), QStringLiteral("开始"));
    EXPECT_FALSE(timer.isActive());
    EXPECT_TRUE(hour.isEnabled());

    // The next start begins again from the selectors.
    countdown.start_countdown();
    EXPECT_EQ(countdown.countdown_remaining_seconds, 356400);
}

} // namespace
