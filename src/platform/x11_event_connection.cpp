#include "platform/x11_event_connection.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <X11/Xlib.h>

namespace brindle {

namespace {

// Xlib reports errors through one process-wide handler; while a checked run
// is under way it records the errors of that run's connection.
struct ErrorTrap {
    Display* display = nullptr;
    bool failed = false;
    XErrorHandler previous = nullptr;
};
ErrorTrap g_trap;

int trap_errors(Display* display, XErrorEvent* error)
{
    if (display == g_trap.display) {
        g_trap.failed = true;
        return 0;
    }
    return g_trap.previous ? g_trap.previous(display, error) : 0;
}

} // namespace

X11EventConnection::X11EventConnection(const QByteArray& display_name, QObject* parent) : QObject(parent)
{
    display_ = XOpenDisplay(display_name.isEmpty() ? nullptr : display_name.constData());
    if (!display_)
        return;
    root_ = DefaultRootWindow(display_);
    notifier_ = new QSocketNotifier(ConnectionNumber(display_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &X11EventConnection::drain);
}

X11EventConnection::~X11EventConnection()
{
    if (notifier_)
        notifier_->setEnabled(false);
    if (display_)
        XCloseDisplay(display_);
}

bool X11EventConnection::run_checked(const std::function<void()>& requests)
{
    if (!display_)
        return false;
    XSync(display_, False);
    const ErrorTrap outer = g_trap;
    XErrorHandler previous = XSetErrorHandler(trap_errors);
    if (previous == trap_errors) // a run of another connection is under way
        previous = outer.previous;
    g_trap = ErrorTrap{display_, false, previous};
    requests();
    XSync(display_, False);
    const bool ok = !g_trap.failed;
    XSetErrorHandler(g_trap.previous);
    g_trap = outer;
    drain_later();
    return ok;
}

void X11EventConnection::drain_later()
{
    QMetaObject::invokeMethod(this, &X11EventConnection::drain, Qt::QueuedConnection);
}

void X11EventConnection::drain()
{
    if (!display_)
        return;
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (handler_)
            handler_(event);
    }
}

} // namespace brindle

#include "moc_x11_event_connection.cpp"
