#include "Calendar/app/calendar_cell.h"

#include <QLabel>
#include <QMouseEvent>

namespace brindle {

CalendarCell::CalendarCell(int row, int col, PressHandler on_press, QWidget* parent)
    : QFrame(parent), row_(row), col_(col), on_press_(std::move(on_press))
{
    setFrameShape(QFrame::NoFrame);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setProperty("row", row);
    setProperty("col", col);
}

void CalendarCell::set_holiday_mark(QLabel* mark)
{
    _holiday_mark = mark;
    if (mark) {
        mark->move(width() - mark->width() - 5, 5);
        mark->raise();
        mark->show();
    }
}

void CalendarCell::drop_holiday_mark()
{
    if (_holiday_mark)
        _holiday_mark->deleteLater();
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

void CalendarCell::resizeEvent(QResizeEvent* event)
{
    update_mark();
    QFrame::resizeEvent(event);
}

} // namespace brindle
