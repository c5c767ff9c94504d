#include "Calendar/app/app_hotkey_host.h"

#include "Calendar/hotkeys/hotkey_platform.h"
#include "Calendar/hotkeys/shortcut_bindings.h"

namespace brindle {

AppHotkeyHost::AppHotkeyHost(HotkeyHost& window)
    : bindings_(std::make_unique<ShortcutBindings>(window, make_hotkey_platform()))
{
}

AppHotkeyHost::~AppHotkeyHost() = default;

void AppHotkeyHost::setup_shortcuts()
{
    bindings_->setup_shortcuts();
}

void AppHotkeyHost::unbind_all_and_detach()
{
    bindings_->unbind_all_and_detach();
}

void AppHotkeyHost::uninstall_dblctrl_hook()
{
    bindings_->uninstall_dblctrl_hook();
}

void AppHotkeyHost::remove_dblctrl_filter()
{
    bindings_->remove_dblctrl_filter();
}

} // namespace brindle
