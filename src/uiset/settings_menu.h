#pragma once
// The main window's settings menu: the management windows, the style
// settings, start with the desktop session, the shortcut settings and the
// cloud service centre. Entries whose feature is not there yet say so.
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace brindle {

// What each entry runs; an empty function means the feature is not
// available yet, and the entry tells the user so.
struct SettingsMenuActions {
    std::function<void()> open_task_manager;
    std::function<void()> open_reminder_manager;
    std::function<void()> open_festival_manager;
    std::function<void()> open_notepad_manager;
    std::function<void()> open_style_settings;
    std::function<bool()> check_auto_start_status;
    std::function<bool(bool checked)> on_auto_start_toggled; // false: not changed
    std::function<void()> show_shortcut_settings;
    std::function<void(const QString& key)> open_cloud; // "member", "devices", ...
};

class SettingsMenu {
public:
    // Builds the menu and its actions, all owned by `window`.
    SettingsMenu(QWidget* window, SettingsMenuActions actions);

    // The menu and its actions, for the window and the tests; all owned by the window.
    struct Widgets {
        QMenu* settings_menu = nullptr;
        QMenu* cloud_submenu = nullptr;
        QAction* task_action = nullptr;
        QAction* reminder_action = nullptr;
        QAction* festival_action = nullptr;
        QAction* notepad_action = nullptr;
        QAction* style_action = nullptr;
        QAction* auto_start_action = nullptr;
        QAction* shortcuts_settings_action = nullptr;
        QAction* member_action = nullptr;
        QAction* device_action = nullptr;
        QAction* cloud_storage_action = nullptr;
        QAction* msg_action = nullptr;
        QAction* tutorial_action = nullptr;
        QAction* update_action = nullptr;
    };
    const Widgets& widgets() const { return ui_; }

private:
    void connect_entry(QAction* action, std::function<void()> fn);

    Widgets ui_;
    QWidget* window_;
};

} // namespace brindle
