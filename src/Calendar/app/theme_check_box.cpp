#include "Calendar/app/theme_check_box.h"

#include "Calendar/core/crash_log.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace brindle {

QRect ThemeCheckBox::_indicator_rect() const
{
    return QRect(1, std::max(0, (height() - _BOX) / 2), _BOX, _BOX);
}

void ThemeCheckBox::paintEvent(QPaintEvent* event)
{
    try {
        paint_themed();
    } catch (...) {
        _log_exc(QStringLiteral("ThemeCheckBox.paintEvent"));
        QCheckBox::paintEvent(event);
    }
}

void ThemeCheckBox::paint_themed()
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor col = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);
    const QRect box = _indicator_rect();

    p.setPen(QPen(col, 2, Qt::SolidLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 3, 3);

    if (isChecked()) {
        QPen tick(col, 2);
        tick.setCapStyle(Qt::FlatCap);
        tick.setJoinStyle(Qt::MiterJoin);
        p.setPen(tick);
        const int x0 = box.left() + 3;
        const int y0 = box.top() + box.height() / 2;
        p.drawLine(x0, y0, x0 + 3, y0 + 4);
        p.drawLine(x0 + 3, y0 + 4, x0 + 8, y0 - 4);
    }

    const QRect text_rect = rect().adjusted(box.width() + 7, 0, -2, 0);
    p.setPen(col);
    p.drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter, text());

    if (hasFocus()) {
        const QFontMetrics fm(font());
        const int fh = fm.height();
        const int fw = std::min(width(), box.width() + 9 + fm.horizontalAdvance(text()));
        QPen dotted(col, 1, Qt::DotLine);
        p.setPen(dotted);
        p.drawRect(QRect(0, std::max(0, (height() - fh) / 2), fw, fh).adjusted(0, 0, -1, -1));
    }
    p.end();
}

} // namespace brindle

#include "moc_theme_check_box.cpp"
