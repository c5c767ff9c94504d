#include "Calendar/app/calendar_cell.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

namespace brindle {

CalendarCell::CalendarCell(int row, int col, PressHandler on_press, QWidget* parent)
    : QFrame(parent), row_(row), col_(col), on_press_(std::move(on_press))
{
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setProperty("row", row);
    setProperty("col", col);
}

void CalendarCell::set_text(DayCellText text)
{
    if (text.same_texts(text_))
        return;
    const bool resized = text.size_hint() != text_.size_hint();
    text_ = std::move(text);
    if (resized)
        updateGeometry();
    update();
}

QSize CalendarCell::sizeHint() const
{
    ensurePolished();
    const QMargins m = contentsMargins();
    return text_.size_hint() + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize CalendarCell::minimumSizeHint() const
{
    ensurePolished();
    const QMargins m = contentsMargins();
    const QFontMetrics fm = fontMetrics();
    return QSize(fm.horizontalAdvance(QStringLiteral("30 初十")) + m.left() + m.right(),
                 2 * fm.height() + m.top() + m.bottom());
}

void CalendarCell::set_holiday_mark(QLabel* mark)
{
    if (spare_mark_ == mark)
        spare_mark_ = nullptr;
    _holiday_mark = mark;
    if (mark) {
        mark->move(width() - mark->width() - 5, 5);
        mark->raise();
        mark->show();
    }
}

void CalendarCell::drop_holiday_mark()
{
    if (!_holiday_mark)
        return;
    _holiday_mark->hide();
    if (spare_mark_)
        spare_mark_->deleteLater();
    spare_mark_ = _holiday_mark;
    _holiday_mark = nullptr;
}

void CalendarCell::update_mark()
{
    QLabel* mark = _holiday_mark;
    if (!mark || !mark->parentWidget() || width() <= 0)
        return;
    mark->move(width() - mark->width() - 5, 5);
    mark->raise();
}

void CalendarCell::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (on_press_)
        on_press_(row_, col_);
}

bool CalendarCell::event(QEvent* event)
{
    const bool handled = QFrame::event(event);
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
        // The style painted the background straight onto the window at
        // every repaint; this cell paints its cached picture instead.
        setAttribute(Qt::WA_StyledBackground, false);
        background_ = QPixmap();
        // The cell's own sheet is part of the pictures' key; a change above
        // the cells redraws every picture.
        if (styleSheet() == sheet_seen_) {
            if (CellBackgroundCache* cache = backgrounds())
                cache->clear();
        }
        sheet_seen_ = styleSheet();
    } else if (event->type() == QEvent::ParentChange) {
        backgrounds_ = nullptr;
        background_ = QPixmap();
    }
    return handled;
}

CellBackgroundCache* CalendarCell::backgrounds()
{
    if (!backgrounds_)
        backgrounds_ = CellBackgroundCache::of(parentWidget());
    return backgrounds_;
}

CellBackgroundCache::Key CalendarCell::background_key() const
{
    return {styleSheet(), size(), devicePixelRatioF(), underMouse()};
}

QPixmap CalendarCell::draw_background(const CellBackgroundCache::Key& key)
{
    QPixmap picture(key.size * key.dpr);
    picture.setDevicePixelRatio(key.dpr);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &p, this);
    drawFrame(&p);
    return picture;
}

void CalendarCell::paintEvent(QPaintEvent*)
{
    const CellBackgroundCache::Key key = background_key();
    if (background_.isNull() || !(background_for_ == key)) {
        CellBackgroundCache* cache = backgrounds();
        background_ = cache ? cache->find(key) : QPixmap();
        if (background_.isNull()) {
            background_ = draw_background(key);
            if (cache)
                cache->insert(key, background_);
        }
        background_for_ = key;
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, background_);
    text_.paint(painter, contentsRect());
}

void CalendarCell::resizeEvent(QResizeEvent* event)
{
    update_mark();
    QFrame::resizeEvent(event);
}

} // namespace brindle
