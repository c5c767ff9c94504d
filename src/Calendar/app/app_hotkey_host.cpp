#include "Calendar/app/app_hotkey_host.h"

#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/defer_queue.h"
#include "Calendar/core/config.h"
#include "Calendar/hotkeys/hotkey_platform.h"
#include "Calendar/hotkeys/shortcut_bindings.h"

#include <QLabel>
#include <QPushButton>

namespace brindle {

AppHotkeyHost::AppHotkeyHost(BrindleCalendarApp& window)
    : window_(window), bindings_(std::make_unique<ShortcutBindings>(*this, make_hotkey_platform()))
{
}

AppHotkeyHost::~AppHotkeyHost() = default;

QWidget* AppHotkeyHost::main_window()
{
    return &window_;
}

Config& AppHotkeyHost::config()
{
    return *window_.config_;
}

bool AppHotkeyHost::is_closing() const
{
    return window_.closing_;
}

void AppHotkeyHost::defer(double ms, std::function<void()> fn, const QString& key)
{
    window_._defer(ms, std::move(fn), key);
}

bool AppHotkeyHost::has_deferred(const QString& key) const
{
    return window_.defer_queue().contains(key);
}

void AppHotkeyHost::toggle_window_lock()
{
    window_.toggle_window_lock();
}

void AppHotkeyHost::show_settings_menu()
{
    window_.show_settings_menu();
}

void AppHotkeyHost::open_file_search_tool()
{
    window_._open_file_search_tool();
}

void AppHotkeyHost::set_user_minimized(bool on)
{
    window_.user_minimized_ = on;
}

void AppHotkeyHost::set_status_text(const QString& text)
{
    if (window_.status_label_)
        window_.status_label_->setText(text);
}

QWidget* AppHotkeyHost::lock_button()
{
    return window_.lock_btn_;
}

QWidget* AppHotkeyHost::settings_button()
{
    return window_.settings_btn_;
}

QWidget* AppHotkeyHost::search_tool_button()
{
    return window_.search_tool_btn_;
}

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
