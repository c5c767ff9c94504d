#pragma once
// The white drawing surface of a chart: a label that shows a pixmap and
// hands its pointer events to an owner. Press and release may be declined
// by the owner, and then the label's own handling runs; without an owner
// (null) every event gets the label's own handling.
#include <QLabel>

class QMouseEvent;
class QWheelEvent;

namespace brindle {

class ChartCanvasOwner {
public:
    virtual ~ChartCanvasOwner() = default;
    virtual void canvas_move(QMouseEvent* event) = 0;
    // True when the owner took the event.
    virtual bool canvas_press(QMouseEvent* event) = 0;
    virtual bool canvas_release(QMouseEvent* event) = 0;
    virtual void canvas_leave() = 0;
    virtual void canvas_wheel(QWheelEvent* event) = 0;
    // The canvas has a new size: repaint at it.
    virtual void canvas_resized() = 0;
};

class ChartCanvas : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChartCanvas)
public:
    ChartCanvas(ChartCanvasOwner* owner, QWidget* parent);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    ChartCanvasOwner* owner_;
};

} // namespace brindle
