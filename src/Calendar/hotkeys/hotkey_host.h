#pragma once
// What the keyboard bindings need of the main window: its widget, settings,
// deferral queue and the actions the keys run. The window implements it and
// owns the ShortcutBindings built on it.
#include <QString>

#include <functional>

class QWidget;

namespace brindle {

class Config;

class HotkeyHost {
public:
    virtual ~HotkeyHost() = default;

    // Parent of the shortcuts and dialogs; the window the hotkeys reveal.
    virtual QWidget* main_window() = 0;
    virtual Config& config() = 0;
    // Set once the window has started to close.
    virtual bool is_closing() const = 0;

    // The window's keyed deferral queue: a later request under the same key
    // replaces a pending one. May throw when the request cannot be filed.
    virtual void defer(double ms, std::function<void()> fn, const QString& key) = 0;
    virtual bool has_deferred(const QString& key) const = 0;

    virtual void toggle_window_lock() = 0;
    virtual void show_settings_menu() = 0;
    // Shows the tools view on the file-search page.
    virtual void open_file_search_tool() = 0;
    virtual void set_user_minimized(bool on) = 0;
    virtual void set_status_text(const QString& text) = 0;

    // Buttons whose tool tips name the keys; null when the window has none.
    virtual QWidget* lock_button() = 0;
    virtual QWidget* settings_button() = 0;
    virtual QWidget* search_tool_button() = 0;
};

} // namespace brindle
