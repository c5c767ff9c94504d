#pragma once
// Brings a top-level window to the front as the system's own foreground
// request. A window woken by a hotkey while another program is in front is
// often kept behind by the window manager's focus rules when it asks for
// itself; a request made in the name of the user's input goes through.
#include <QtGlobal>

namespace brindle {

class WindowForeground {
public:
    virtual ~WindowForeground() = default;
    // `native_id` is QWidget::winId(); `restore` de-iconifies a minimised
    // window first. Failures are ignored.
    virtual void bring_to_front(quintptr native_id, bool restore) = 0;
};

// Where no native request exists: Qt's own raise and activate are all.
class NoWindowForeground final : public WindowForeground {
public:
    void bring_to_front(quintptr, bool) override { }
};

} // namespace brindle
