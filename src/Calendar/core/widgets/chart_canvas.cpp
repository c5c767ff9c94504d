#include "Calendar/core/widgets/chart_canvas.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include "Calendar/core/widgets/widget_style_sheet.h"

namespace brindle {

ChartCanvas::ChartCanvas(ChartCanvasOwner* owner, QWidget* parent) : QLabel(parent), owner_(owner)
{
    setMouseTracking(true); // the crosshair follows the pointer without a button
    setAlignment(Qt::AlignCenter);
    set_widget_style_sheet(this, QStringLiteral("background-color:#ffffff;"));
}

void ChartCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (owner_)
        owner_->canvas_move(event);
    else
        QLabel::mouseMoveEvent(event);
}

void ChartCanvas::mousePressEvent(QMouseEvent* event)
{
    if (!owner_ || !owner_->canvas_press(event))
        QLabel::mousePressEvent(event);
}

void ChartCanvas::mouseReleaseEvent(QMouseEvent* event)
{
    if (!owner_ || !owner_->canvas_release(event))
        QLabel::mouseReleaseEvent(event);
}

void ChartCanvas::leaveEvent(QEvent* event)
{
    if (owner_)
        owner_->canvas_leave();
    QLabel::leaveEvent(event);
}

void ChartCanvas::wheelEvent(QWheelEvent* event)
{
    if (owner_)
        owner_->canvas_wheel(event);
    else
        QLabel::wheelEvent(event);
}

void ChartCanvas::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (owner_)
        owner_->canvas_resized();
}

} // namespace brindle

#include "moc_chart_canvas.cpp"
