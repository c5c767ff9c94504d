#pragma once
// Runs a function after each resize of the widget it watches; the function
// sees the new size. Owned by the watched widget.
#include <QObject>

#include <functional>

class QWidget;

namespace brindle {

class ResizeHook : public QObject {
    Q_DISABLE_COPY_MOVE(ResizeHook)
public:
    ResizeHook(QWidget* watched, std::function<void()> on_resize);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> on_resize_;
};

} // namespace brindle
