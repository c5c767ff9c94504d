// Move and resize of the frameless main window: a left press within
// edge_width of an edge or corner resizes, a press on the title bar moves,
// hovering an edge shows the resize cursor. A locked window does neither.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/core/config.h"
#include "Calendar/core/widgets/widget_style_sheet.h"

#include <QFrame>
#include <QMouseEvent>

namespace brindle {

namespace {
constexpr int MIN_WIDTH = 400;
constexpr int MIN_HEIGHT = 200;
} // namespace

bool BrindleCalendarApp::_window_locked() const
{
    const Json v = config_->get("window_locked", false);
    return v.is_boolean() ? v.get<bool>() : (v.is_number() && v.get<double>() != 0.0);
}

QString BrindleCalendarApp::_get_resize_edge(const QPoint& pos) const
{
    const int x = pos.x();
    const int y = pos.y();
    const int e = edge_width_;
    const bool left = x <= e;
    const bool right = x >= width() - e;
    const bool top = y <= e;
    const bool bottom = y >= height() - e;
    if (top && left)
        return QStringLiteral("topleft");
    if (top && right)
        return QStringLiteral("topright");
    if (bottom && left)
        return QStringLiteral("bottomleft");
    if (bottom && right)
        return QStringLiteral("bottomright");
    if (top)
        return QStringLiteral("top");
    if (bottom)
        return QStringLiteral("bottom");
    if (left)
        return QStringLiteral("left");
    if (right)
        return QStringLiteral("right");
    return QString();
}

std::optional<Qt::CursorShape> BrindleCalendarApp::_get_cursor_shape(const QString& edge)
{
    if (edge == QLatin1String("top") || edge == QLatin1String("bottom"))
        return Qt::SizeVerCursor;
    if (edge == QLatin1String("left") || edge == QLatin1String("right"))
        return Qt::SizeHorCursor;
    if (edge == QLatin1String("topleft") || edge == QLatin1String("bottomright"))
        return Qt::SizeFDiagCursor;
    if (edge == QLatin1String("topright") || edge == QLatin1String("bottomleft"))
        return Qt::SizeBDiagCursor;
    return std::nullopt;
}

void BrindleCalendarApp::_begin_resize(const QString& edge, const QPoint& global_pos)
{
    resize_edge_ = edge;
    drag_start_pos_ = global_pos;
    drag_start_geom_ = geometry();
}

void BrindleCalendarApp::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || _window_locked()) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const QString edge = _get_resize_edge(pos);
    if (!edge.isEmpty()) {
        _begin_resize(edge, event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (ui_.title_bar && ui_.title_bar->geometry().contains(pos)) {
        drag_pos_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QMainWindow::mousePressEvent(event);
}

void BrindleCalendarApp::mouseMoveEvent(QMouseEvent* event)
{
    if (_window_locked()) {
        unsetCursor();
        QMainWindow::mouseMoveEvent(event);
        return;
    }
    if (event->buttons() == Qt::NoButton) {
        if (const auto shape = _get_cursor_shape(_get_resize_edge(event->position().toPoint())))
            setCursor(*shape);
        else
            unsetCursor();
        QMainWindow::mouseMoveEvent(event);
        return;
    }
    if (!resize_edge_.isEmpty() && event->buttons() == Qt::LeftButton) {
        _resize_window(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    if (drag_pos_ && event->buttons() == Qt::LeftButton) {
        move(event->globalPosition().toPoint() - *drag_pos_);
        event->accept();
        return;
    }
    QMainWindow::mouseMoveEvent(event);
}

void BrindleCalendarApp::mouseReleaseEvent(QMouseEvent* event)
{
    resize_edge_.clear();
    drag_pos_.reset();
    unsetCursor();
    QMainWindow::mouseReleaseEvent(event);
}

void BrindleCalendarApp::leaveEvent(QEvent* event)
{
    unsetCursor();
    QMainWindow::leaveEvent(event);
}

void BrindleCalendarApp::_resize_window(const QPoint& global_pos)
{
    if (!drag_start_geom_ || !drag_start_pos_)
        return;
    const QRect geom = *drag_start_geom_;
    const QPoint delta = global_pos - *drag_start_pos_;
    int x = geom.left();
    int y = geom.top();
    int w = geom.width();
    int h = geom.height();
    // A step that would go below the minimum leaves that dimension alone;
    // the reference point still advances to the pointer.
    if (resize_edge_.contains(QLatin1String("left"))) {
        const int nw = w - delta.x();
        if (nw >= MIN_WIDTH) {
            x = geom.left() + delta.x();
            w = nw;
        }
    }
    if (resize_edge_.contains(QLatin1String("right"))) {
        const int nw = w + delta.x();
        if (nw >= MIN_WIDTH)
            w = nw;
    }
    if (resize_edge_.contains(QLatin1String("top"))) {
        const int nh = h - delta.y();
        if (nh >= MIN_HEIGHT) {
            y = geom.top() + delta.y();
            h = nh;
        }
    }
    if (resize_edge_.contains(QLatin1String("bottom"))) {
        const int nh = h + delta.y();
        if (nh >= MIN_HEIGHT)
            h = nh;
    }
    setGeometry(x, y, w, h);
    drag_start_pos_ = global_pos;
    drag_start_geom_ = geometry();
}

void BrindleCalendarApp::show_edge_highlight(const QString& edge)
{
    if (!ui_.edge_highlight) {
        ui_.edge_highlight = new QFrame(this);
        set_widget_style_sheet(ui_.edge_highlight,
                               QStringLiteral("QFrame {"
                                              "background-color: rgba(100, 150, 255, 20);"
                                              "border: 2px solid rgba(100, 150, 255, 80);"
                                              "border-radius: 2px;"
                                              "}"));
        ui_.edge_highlight->raise();
    }
    const int w = width();
    const int h = height();
    if (edge == QLatin1String("top"))
        ui_.edge_highlight->setGeometry(0, 0, w, 6);
    else if (edge == QLatin1String("bottom"))
        ui_.edge_highlight->setGeometry(0, h - 6, w, 6);
    else if (edge == QLatin1String("left"))
        ui_.edge_highlight->setGeometry(0, 0, 6, h);
    else if (edge == QLatin1String("right"))
        ui_.edge_highlight->setGeometry(w - 6, 0, 6, h);
    else if (edge == QLatin1String("topleft"))
        ui_.edge_highlight->setGeometry(0, 0, 12, 12);
    else if (edge == QLatin1String("topright"))
        ui_.edge_highlight->setGeometry(w - 12, 0, 12, 12);
    else if (edge == QLatin1String("bottomleft"))
        ui_.edge_highlight->setGeometry(0, h - 12, 12, 12);
    else if (edge == QLatin1String("bottomright"))
        ui_.edge_highlight->setGeometry(w - 12, h - 12, 12, 12);
    ui_.edge_highlight->show();
}

void BrindleCalendarApp::hide_edge_highlight()
{
    if (ui_.edge_highlight)
        ui_.edge_highlight->hide();
}

} // namespace brindle
