#pragma once
// The in-window double-Ctrl detector: an application event filter over Qt's
// key events, seeing keys while one of the program's windows has the focus.
// It never consumes an event.
//
// Qt hands one key event to the application's filters once per receiver
// (the window, then the focus widget and its parents), so a Ctrl release is
// counted only where it enters the program: at its QWindow.
#include "Calendar/hotkeys/dbl_ctrl_recognizer.h"

#include <QObject>

#include <functional>

namespace brindle {

class DblCtrlFilter : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DblCtrlFilter)
public:
    static constexpr double WINDOW = DblCtrlRecognizer::WINDOW;

    explicit DblCtrlFilter(std::function<void()> callback, DblCtrlRecognizer::Clock clock = {},
                           QObject* parent = nullptr);

    bool eventFilter(QObject* obj, QEvent* ev) override; // always false

    DblCtrlRecognizer& recognizer() { return state_; }

private:
    std::function<void()> cb_;
    DblCtrlRecognizer state_;
};

} // namespace brindle
