#include "Calendar/reminders/countdown.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/zh_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

namespace brindle {

namespace {

constexpr int kLastHour = 99;
constexpr int kDefaultMinuteIndex = 5;

QString two_digits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

Countdown::Countdown(CountdownWidgets widgets, QTimer* timer, Notify notify, BeepFunction beep, QWidget* parent)
    : w_(widgets), timer_(timer), notify_(std::move(notify)), beep_(std::move(beep)), parent_(parent)
{
}

void Countdown::update_minute_combo()
{
    const QString remembered = w_.minute_combo->currentText();
    w_.minute_combo->clear();
    const bool last_hour = w_.hour_combo->currentIndex() == kLastHour;
    if (last_hour) {
        w_.minute_combo->addItem(QStringLiteral("00"));
    } else {
        for (int m = 0; m < 60; ++m)
            w_.minute_combo->addItem(two_digits(m));
    }
    const int found = w_.minute_combo->findText(remembered);
    if (found >= 0)
        w_.minute_combo->setCurrentIndex(found);
    else
        w_.minute_combo->setCurrentIndex(last_hour ? 0 : kDefaultMinuteIndex);
}

void Countdown::set_selectors_enabled(bool enabled)
{
    w_.hour_combo->setEnabled(enabled);
    w_.minute_combo->setEnabled(enabled);
}

void Countdown::start_countdown()
{
    if (countdown_running_) {
        timer_->stop();
        countdown_running_ = false;
        w_.start_btn->setText(QStringLiteral("开始"));
        w_.remain_label->setText(QStringLiteral("已停止"));
        set_selectors_enabled(true);
        return;
    }
    const int hours = w_.hour_combo->currentText().toInt();
    const int minutes = w_.minute_combo->currentText().toInt();
    const int total = hours * 3600 + minutes * 60;
    if (total <= 0) {
        ZhMessageBox::information(parent_, QStringLiteral("提示"), QStringLiteral("请设置有效的倒计时时间"));
        return;
    }
    countdown_remaining_seconds_ = total;
    countdown_running_ = true;
    w_.start_btn->setText(QStringLiteral("停止"));
    set_selectors_enabled(false);
    update_countdown_display();
    timer_->start(1000);
}

void Countdown::update_countdown()
{
    countdown_remaining_seconds_ -= 1;
    update_countdown_display();
    if (countdown_remaining_seconds_ > 0)
        return;
    timer_->stop();
    countdown_running_ = false;
    w_.start_btn->setText(QStringLiteral("开始"));
    w_.remain_label->setText(QStringLiteral("时间到！"));
    set_selectors_enabled(true);
    try {
        if (beep_)
            beep_();
    } catch (const std::exception&) {
        // A missing attention sound never holds back the pop-up.
        _log_exc(QStringLiteral("Countdown.update_countdown"));
    }
    notify_(QStringLiteral("主人，倒计时时间到啦！"));
}

void Countdown::update_countdown_display()
{
    const int r = countdown_remaining_seconds_;
    if (r <= 0) {
        w_.remain_label->setText(QStringLiteral("00:00:00"));
        return;
    }
    w_.remain_label->setText(two_digits(r / 3600) + QLatin1Char(':') + two_digits(r % 3600 / 60) + QLatin1Char(':')
                             + two_digits(r % 60));
}

} // namespace brindle
