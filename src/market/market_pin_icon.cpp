#include "market/market_pin_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>

namespace brindle {

QPixmap top_icon_pixmap(const QColor& color, int size)
{
    const int s = std::max(24, size);
    QPixmap pm(s, s);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const qreal m = 0.15 * s;
    const qreal c = s / 2.0;
    p.drawLine(QPointF(m, m), QPointF(s - m, m));
    // The shaft's offsets are whole pixels, not fractions of the side: on
    // small icons it runs past the bottom edge and is clipped there.
    p.drawLine(QPointF(c, m + 10), QPointF(c, c + 30));
    QPainterPath head(QPointF(m, s - m));
    head.lineTo(c, c);
    head.lineTo(s - m, s - m);
    p.drawPath(head);
    p.end();
    return pm;
}

QIcon create_top_icon(const QColor& color, int size)
{
    return QIcon(top_icon_pixmap(color, size));
}

} // namespace brindle
