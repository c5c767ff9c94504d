#include "Calendar/hotkeys/hotkey_platform.h"

#include "platform/unavailable_hotkey_backend.h"
#include "platform/unavailable_raw_key_feed.h"
#include "platform/window_foreground.h"
#include "platform/x11_hotkey_backend.h"
#include "platform/x11_raw_key_feed.h"
#include "platform/x11_window_foreground.h"

#include <QGuiApplication>

namespace brindle {

bool HotkeyPlatform::system_wide_available() const
{
    return hotkeys && hotkeys->available();
}

HotkeyPlatform unavailable_hotkey_platform()
{
    return HotkeyPlatform{std::make_shared<UnavailableHotkeyBackend>(), std::make_shared<UnavailableRawKeyFeed>(),
                          std::make_shared<NoWindowForeground>()};
}

HotkeyPlatform make_hotkey_platform()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return unavailable_hotkey_platform();
    HotkeyPlatform platform;
    platform.hotkeys = std::make_shared<X11HotkeyBackend>();
    platform.raw_keys = std::make_shared<X11RawKeyFeed>();
    platform.foreground = std::make_shared<X11WindowForeground>();
    return platform;
}

} // namespace brindle
