#include "Calendar/app/grid_text_label.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace brindle {

GridTextLabel::GridTextLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    static_text_.setTextFormat(Qt::PlainText);
    static_text_.setPerformanceHint(QStaticText::AggressiveCaching);
}

const QStaticText& GridTextLabel::prepared() const
{
    if (stale_ || prepared_for_ != text()) {
        prepared_for_ = text();
        static_text_.setText(prepared_for_);
        static_text_.prepare(QTransform(), font());
        // The laid-out line's box, taller than the font's own line where
        // a fallback font draws some of the characters.
        const QSizeF size = static_text_.size();
        line_size_ = QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
        stale_ = false;
    }
    return static_text_;
}

QSize GridTextLabel::text_size() const
{
    prepared();
    const QMargins m = contentsMargins();
    const int pad = 2 * margin();
    return (line_size_ + QSize(pad + m.left() + m.right(), pad + m.top() + m.bottom())).expandedTo(minimumSize());
}

QSize GridTextLabel::sizeHint() const
{
    return wordWrap() ? QLabel::sizeHint() : text_size();
}

QSize GridTextLabel::minimumSizeHint() const
{
    return wordWrap() ? QLabel::minimumSizeHint() : text_size();
}

void GridTextLabel::paintEvent(QPaintEvent* event)
{
    if (wordWrap()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QStaticText& line = prepared();
    const QRectF area = QRectF(contentsRect()).adjusted(margin(), margin(), -margin(), -margin());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    const qreal width = line.size().width();
    const qreal height = line_size_.height();
    qreal x = area.left();
    if (align & Qt::AlignHCenter)
        x += (area.width() - width) / 2;
    else if (align & Qt::AlignRight)
        x = area.right() - width + 1;
    qreal y = area.top();
    if (align & Qt::AlignVCenter)
        y += (area.height() - height) / 2;
    else if (align & Qt::AlignBottom)
        y = area.bottom() - height + 1;
    const QPalette::ColorGroup group = isEnabled() ? palette().currentColorGroup() : QPalette::Disabled;
    painter.setPen(palette().color(group, foregroundRole()));
    painter.setFont(font());
    painter.drawStaticText(QPointF(std::round(x), std::round(y)), line);
}

void GridTextLabel::repolish()
{
    style()->unpolish(this);
    style()->polish(this);
    setAttribute(Qt::WA_StyledBackground, false);
}

bool GridTextLabel::event(QEvent* event)
{
    const bool handled = QLabel::event(event);
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_StyledBackground, false);
    return handled;
}

void GridTextLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        stale_ = true;
    QLabel::changeEvent(event);
}

} // namespace brindle
