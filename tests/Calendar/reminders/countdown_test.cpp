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
    QComboBox hour_;
    QComboBox minute_;
    QPushButton start_{QStringLiteral("开始")};
    QLabel remain_;
    QTimer timer_;
    QStringList shown_;
    int beeps_ = 0;
    Countdown countdown_{{&hour_, &minute_, &start_, &remain_},
                         &timer_,
                         [this](const QString& m) { shown_ << m; },
                         [this] {
                             ++beeps_;
                             return false; // no bell: the pop-up still follows
                         }};

    void SetUp() override
    {
        for (int h = 0; h < 100; ++h)
            hour_.addItem(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
        QObject::connect(&hour_, &QComboBox::currentIndexChanged, [this] { countdown_.update_minute_combo(); });
        countdown_.update_minute_combo();
    }

    void pick(int h, const QString& m)
    {
        hour_.setCurrentIndex(h);
        minute_.setCurrentIndex(minute_.findText(m));
    }
};

TEST_F(CountdownTest, StartsWithZeroHoursAndFiveMinutes)
{
    EXPECT_EQ(hour_.currentText(), QStringLiteral("00"));
    EXPECT_EQ(minute_.currentText(), QStringLiteral("05"));
    EXPECT_EQ(minute_.count(), 60);
    EXPECT_TRUE(remain_.text().isEmpty());
}

TEST_F(CountdownTest, MinuteListFollowsTheHour)
{
    pick(3, QStringLiteral("17"));
    hour_.setCurrentIndex(4);
    EXPECT_EQ(minute_.currentText(), QStringLiteral("17")); // kept
    hour_.setCurrentIndex(99);
    EXPECT_EQ(minute_.count(), 1);
    EXPECT_EQ(minute_.currentText(), QStringLiteral("00"));
    hour_.setCurrentIndex(2);
    EXPECT_EQ(minute_.count(), 60);
    EXPECT_EQ(minute_.currentText(), QStringLiteral("00"));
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
    countdown_.start_countdown();
    set_dialog_answer_hook({});
    EXPECT_EQ(text, QStringLiteral("提示|请设置有效的倒计时时间"));
    EXPECT_EQ(start_.text(), QStringLiteral("开始"));
    EXPECT_TRUE(hour_.isEnabled());
    EXPECT_FALSE(timer_.isActive());
    EXPECT_TRUE(remain_.text().isEmpty());
}

TEST_F(CountdownTest, OneMinuteRunsSixtyTicksThenRingsAndPopsUp)
{
    pick(0, QStringLiteral("01"));
    countdown_.start_countdown();
    EXPECT_EQ(remain_.text(), QStringLiteral("00:01:00"));
    EXPECT_EQ(start_.text(), QStringLiteral("停止"));
    EXPECT_FALSE(hour_.isEnabled());
    EXPECT_FALSE(minute_.isEnabled());
    EXPECT_TRUE(timer_.isActive());
    EXPECT_EQ(timer_.interval(), 1000);

    countdown_.update_countdown();
    EXPECT_EQ(remain_.text(), QStringLiteral("00:00:59"));
    for (int i = 0; i < 58; ++i)
        countdown_.update_countdown();
    EXPECT_TRUE(shown_.isEmpty());
    countdown_.update_countdown();

    EXPECT_EQ(remain_.text(), QStringLiteral("时间到！"));
    EXPECT_EQ(start_.text(), QStringLiteral("开始"));
    EXPECT_TRUE(hour_.isEnabled());
    EXPECT_FALSE(timer_.isActive());
    EXPECT_FALSE(countdown_.state().running);
    EXPECT_EQ(beeps_, 1);
    EXPECT_EQ(shown_, QStringList{QStringLiteral("主人，倒计时时间到啦！")});
}

TEST_F(CountdownTest, LongestAndStopped)
{
    hour_.setCurrentIndex(99);
    countdown_.start_countdown();
    EXPECT_EQ(countdown_.state().remaining_seconds, 356400);
    EXPECT_EQ(remain_.text(), QStringLiteral("99:00:00"));
    countdown_.update_countdown();
    EXPECT_EQ(remain_.text(), QStringLiteral("98:59:59"));

    countdown_.start_countdown(); // the button while running stops
    EXPECT_EQ(remain_.text(), QStringLiteral("已停止"));
    EXPECT_EQ(start_.text(), QStringLiteral("开始"));
    EXPECT_FALSE(timer_.isActive());
    EXPECT_TRUE(hour_.isEnabled());

    // The next start begins again from the selectors.
    countdown_.start_countdown();
    EXPECT_EQ(countdown_.state().remaining_seconds, 356400);
}

} // namespace
