#include "Calendar/app/calendar_cell.h"

#include "Calendar/app/month_grid_view.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QStyle>

namespace brindle {

CalendarCell::CalendarCell(int row, int col, MonthGridView* grid) : grid_(grid), row_(row), col_(col) { }

void CalendarCell::set_text(DayCellText text)
{
    if (text.same_texts(text_))
        return;
    const bool resized = text.size_hint() != text_.size_hint();
    text_ = std::move(text);
    if (resized)
        grid_->grid_layout()->invalidate();
    grid_->update(rect_);
}

QFont CalendarCell::font() const
{
    return grid_->look(false)->font();
}

QRect CalendarCell::contents_rect() const
{
    return QRect(QPoint(0, 0), rect_.size()).marginsRemoved(grid_->look(today_)->contentsMargins());
}

QSize CalendarCell::sizeHint() const
{
    const QMargins m = grid_->look(today_)->contentsMargins();
    // Only the height follows the texts: every cell asks for the same width,
    // so the seven columns stay equal (and under the weekday names) whatever
    // a day holds; a line wider than its cell is cut when painted.
    const int height = text_.size_hint().height() + m.top() + m.bottom();
    // As for a widget, the hint is never below the minimum.
    return QSize(0, height).expandedTo(minimumSize());
}

QSize CalendarCell::minimumSize() const
{
    const QFrame* look = grid_->look(false);
    const QMargins m = look->contentsMargins();
    // The 42 cells share one font: the row's text is shaped once for it.
    struct DateRowRoom {
        QFont font;
        int dpi = 0;
        QSize size;
    };
    static DateRowRoom room;
    if (room.size.isEmpty() || room.font != look->font() || room.dpi != look->logicalDpiY()) {
        const QFontMetrics fm = look->fontMetrics();
        room = {look->font(), look->logicalDpiY(),
                QSize(fm.horizontalAdvance(QStringLiteral("30 初十")), 2 * fm.height())};
    }
    return room.size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize CalendarCell::maximumSize() const
{
    return QSize(QLAYOUTSIZE_MAX, QLAYOUTSIZE_MAX);
}

Qt::Orientations CalendarCell::expandingDirections() const
{
    return Qt::Horizontal | Qt::Vertical;
}

void CalendarCell::setGeometry(const QRect& rect)
{
    if (rect == rect_)
        return;
    grid_->update(rect_);
    rect_ = rect;
    grid_->update(rect_);
    update_mark();
}

void CalendarCell::set_today(bool today)
{
    if (today == today_)
        return;
    today_ = today;
    follow_today(holiday_mark_);
    grid_->update(rect_);
}

void CalendarCell::follow_today(QLabel* mark) const
{
    if (!mark || mark->property("today").toBool() == today_)
        return;
    // A dynamic property is read when a widget is polished: a polished mark
    // is polished again.
    mark->setProperty("today", today_);
    if (mark->testAttribute(Qt::WA_WState_Polished)) {
        mark->style()->unpolish(mark);
        mark->style()->polish(mark);
        mark->update();
    }
}

void CalendarCell::set_holiday_mark(QLabel* mark)
{
    if (spare_mark_ == mark)
        spare_mark_ = nullptr;
    holiday_mark_ = mark;
    if (mark) {
        follow_today(mark);
        mark->move(rect_.x() + rect_.width() - mark->width() - 5, rect_.y() + 5);
        mark->raise();
        mark->show();
    }
}

void CalendarCell::drop_holiday_mark()
{
    if (!holiday_mark_)
        return;
    holiday_mark_->hide();
    if (spare_mark_)
        spare_mark_->deleteLater();
    spare_mark_ = holiday_mark_;
    holiday_mark_ = nullptr;
}

void CalendarCell::update_mark()
{
    QLabel* mark = holiday_mark_;
    if (!mark || !mark->parentWidget() || rect_.width() <= 0)
        return;
    mark->move(rect_.x() + rect_.width() - mark->width() - 5, rect_.y() + 5);
    mark->raise();
}

} // namespace brindle
