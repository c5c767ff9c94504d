#pragma once
// The main window as the keyboard bindings see it, and the window's hotkey
// port over the one ShortcutBindings it owns.
#include "Calendar/app/feature_ports.h"
#include "Calendar/hotkeys/hotkey_host.h"

#include <memory>

namespace brindle {

class BrindleCalendarApp;
class ShortcutBindings;

class AppHotkeyHost final : public HotkeyHost, public HotkeyPort {
public:
    explicit AppHotkeyHost(BrindleCalendarApp& window);
    ~AppHotkeyHost() override;

    // HotkeyHost
    QWidget* main_window() override;
    Config& config() override;
    bool is_closing() const override;
    void defer(double ms, std::function<void()> fn, const QString& key) override;
    bool has_deferred(const QString& key) const override;
    void toggle_window_lock() override;
    void show_settings_menu() override;
    void open_file_search_tool() override;
    void set_user_minimized(bool on) override;
    void set_status_text(const QString& text) override;
    QWidget* lock_button() override;
    QWidget* settings_button() override;
    QWidget* search_tool_button() override;

    // HotkeyPort
    void setup_shortcuts() override;
    void unbind_all_and_detach() override;
    void uninstall_dblctrl_hook() override;
    void remove_dblctrl_filter() override;

    ShortcutBindings& bindings() { return *bindings_; }

private:
    BrindleCalendarApp& window_;
    std::unique_ptr<ShortcutBindings> bindings_;
};

} // namespace brindle
