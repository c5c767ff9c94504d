#include "platform/x11_window_foreground.h"

#include "platform/x11_event_connection.h"

#include <X11/Xlib.h>

namespace brindle {

namespace {
constexpr long SOURCE_PAGER = 2;
} // namespace

X11WindowForeground::X11WindowForeground(const QByteArray& display_name)
    : connection_(std::make_unique<X11EventConnection>(display_name))
{
}

X11WindowForeground::~X11WindowForeground() = default;

void X11WindowForeground::bring_to_front(quintptr native_id, bool restore)
{
    Display* display = connection_->display();
    if (!display || !native_id)
        return;
    const Window window = Window(native_id);
    // A window that is gone by now only makes the run fail.
    connection_->run_checked([&] {
        if (restore)
            XMapWindow(display, window);
        XRaiseWindow(display, window);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = SOURCE_PAGER;
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, connection_->root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    });
}

} // namespace brindle
