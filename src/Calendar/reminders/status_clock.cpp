#include "Calendar/reminders/status_clock.h"

#include "Calendar/core/crash_log.h"

#include <QLabel>
#include <stdexcept>

namespace brindle {

StatusClock::StatusClock(Defer defer, std::function<QLabel*()> status_label, LocalClock clock)
    : defer_(std::move(defer)), status_label_(std::move(status_label)), clock_(std::move(clock))
{
}

QString StatusClock::clock_text(const QDateTime& now)
{
    return QStringLiteral("当前时间: ") + now.toString(QStringLiteral("HH:mm:ss"));
}

void StatusClock::update_clock()
{
    defer_(
        1000, [this] { update_clock(); }, QStringLiteral("clock"));
    try {
        QLabel* label = status_label_ ? status_label_() : nullptr;
        if (!label)
            throw std::runtime_error("status_label is missing");
        label->setText(clock_text(clock_()));
    } catch (...) {
        _log_exc(QStringLiteral("update_clock"));
    }
}

} // namespace brindle
