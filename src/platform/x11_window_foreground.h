#pragma once
// The X11 foreground request: the window is raised and an EWMH
// _NET_ACTIVE_WINDOW request goes to the window manager with the source
// indication of a pager, the one that focus-stealing rules let through.
#include "platform/window_foreground.h"

#include <QByteArray>

#include <memory>

namespace brindle {

class X11EventConnection;

class X11WindowForeground final : public WindowForeground {
public:
    explicit X11WindowForeground(const QByteArray& display_name = {});
    ~X11WindowForeground() override;

    void bring_to_front(quintptr native_id, bool restore) override;

private:
    std::unique_ptr<X11EventConnection> connection_;
};

} // namespace brindle
