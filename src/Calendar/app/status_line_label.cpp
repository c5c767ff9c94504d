#include "Calendar/app/status_line_label.h"

#include "Calendar/reminders/status_clock.h"

#include <QDateTime>
#include <QFontMetrics>

#include <algorithm>

namespace brindle {

StatusLineLabel::StatusLineLabel(const QString& text, QWidget* parent) : SingleLayoutLabel(text, parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize StatusLineLabel::minimumSizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // The clock line at its widest: every digit drawn as the font's widest one.
    QChar widest = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d)
        if (metrics.horizontalAdvance(QLatin1Char(d)) > metrics.horizontalAdvance(widest))
            widest = QLatin1Char(d);
    QString clock = StatusClock::clock_text(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    std::replace_if(
        clock.begin(), clock.end(), [](QChar c) { return c.isDigit(); }, widest);
    const QMargins m = contentsMargins();
    return {metrics.horizontalAdvance(clock) + m.left() + m.right() + 2 * margin(),
            SingleLayoutLabel::minimumSizeHint().height()};
}

} // namespace brindle
