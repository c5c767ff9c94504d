#include "platform/x11_raw_key_feed.h"

#include "platform/x11_event_connection.h"
#include "platform/x11_key_mapping.h"

#include <cstring>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace brindle {

X11RawKeyFeed::X11RawKeyFeed(const QByteArray& display_name, QObject* parent)
    : QObject(parent), connection_(new X11EventConnection(display_name, this))
{
    Display* display = connection_->display();
    int event_base = 0;
    int error_base = 0;
    int opcode = 0;
    if (!display || !XQueryExtension(display, "XInputExtension", &opcode, &event_base, &error_base))
        return;
    // Raw events reach root-window listeners regardless of grabs from 2.1 on.
    int major = 2;
    int minor = 1;
    if (XIQueryVersion(display, &major, &minor) != Success || (major == 2 && minor < 1))
        return;
    xi_opcode_ = opcode;
    connection_->set_handler([this](XEvent& event) { on_event(event); });
}

X11RawKeyFeed::~X11RawKeyFeed()
{
    uninstall();
}

int X11RawKeyFeed::xtest_keyboard() const
{
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(connection_->display(), XIAllDevices, &count);
    int found = -1;
    for (int i = 0; i < count && devices; ++i) {
        if (devices[i].use == XISlaveKeyboard && devices[i].name && std::strstr(devices[i].name, "XTEST"))
            found = devices[i].deviceid;
    }
    if (devices)
        XIFreeDeviceInfo(devices);
    return found;
}

bool X11RawKeyFeed::select_raw_keys(bool on)
{
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on) {
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
    }
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    Display* display = connection_->display();
    return connection_->run_checked([&] { XISelectEvents(display, connection_->root(), &mask, 1); });
}

bool X11RawKeyFeed::install(Procedure procedure)
{
    if (!available())
        return false;
    xtest_device_ = xtest_keyboard();
    if (!select_raw_keys(true))
        return false;
    procedure_ = std::move(procedure);
    return true;
}

void X11RawKeyFeed::uninstall()
{
    if (!procedure_)
        return;
    procedure_ = nullptr;
    select_raw_keys(false);
}

void X11RawKeyFeed::on_event(XEvent& event)
{
    if (event.type != GenericEvent || event.xcookie.extension != xi_opcode_)
        return;
    Display* display = connection_->display();
    if (!XGetEventData(display, &event.xcookie))
        return;
    const int type = event.xcookie.evtype;
    if ((type == XI_RawKeyPress || type == XI_RawKeyRelease) && procedure_) {
        const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        const KeySym keysym = XkbKeycodeToKeysym(display, KeyCode(raw->detail), 0, 0);
        const RawKeyEvent key{type == XI_RawKeyPress, raw_vk_for_keysym(keysym),
                              xtest_device_ >= 0 && raw->sourceid == xtest_device_};
        XFreeEventData(display, &event.xcookie);
        const Procedure procedure = procedure_; // it may uninstall the feed
        procedure(key);
        return;
    }
    XFreeEventData(display, &event.xcookie);
}

} // namespace brindle

#include "moc_x11_raw_key_feed.cpp"
