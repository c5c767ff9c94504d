#pragma once
// The main window's keyboard bindings, built from the `shortcuts` setting
// merged over the defaults: window shortcuts, the system-wide lock and
// file-search hotkeys, the window's own Esc (taken only when no widget
// inside the window takes it), the double-Ctrl detectors and the
// tool tips that name the keys. apply_shortcuts replaces everything an
// earlier run made, so a saved change takes effect at once.
//
// The window owns one of these and calls: setup_shortcuts() once its layout
// exists; show_shortcut_settings() from the settings menu; _lock_hotkey_hint()
// for lock texts; and, first thing in closeEvent, unbind_all_and_detach(),
// uninstall_dblctrl_hook(), remove_dblctrl_filter().
#include "Calendar/core/json_io.h"
#include "Calendar/hotkeys/hotkey_platform.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QShortcut;

namespace brindle {

class DblCtrlFilter;
class DblCtrlHook;
class HotkeyActions;
class HotkeyHost;
class ShortcutSettingsOpener;
class UnclaimedEscFilter;

class ShortcutBindings : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ShortcutBindings)
public:
    ShortcutBindings(HotkeyHost& host, HotkeyPlatform platform, QObject* parent = nullptr);
    ~ShortcutBindings() override;

    void setup_shortcuts();
    // The merged bindings, a new object on every call.
    Json shortcut_config() const;
    void apply_shortcuts();
    // One press closes one visible dialog; with none, puts the window away.
    void on_esc_pressed();

    void show_shortcut_settings();
    void show_shortcuts_help();
    QString _lock_hotkey_hint() const;
    // Whether system-wide hotkeys and the global double-Ctrl work on this
    // display (false offscreen and on Wayland).
    bool system_wide_available() const;

    // Shutdown steps of the window's close, in this order.
    void unbind_all_and_detach();
    void uninstall_dblctrl_hook();
    void remove_dblctrl_filter();

    HotkeyActions& actions() { return *actions_; }
    ShortcutSettingsOpener& settings_opener() { return *opener_; }

    // What is bound at this moment, for onlookers: the window's shortcuts
    // and the two double-Ctrl detectors (null when off or removed).
    struct State {
        QList<QPointer<QShortcut>> shortcuts;
        DblCtrlFilter* dblctrl_filter = nullptr;
        DblCtrlHook* dblctrl_hook = nullptr;
    };
    State state() const;

private:
    void _bind(const Json& value, std::function<void()> slot, const QString& slot_name);
    void apply_tool_tips(const Json& merged);

    HotkeyHost& host_;
    std::unique_ptr<HotkeyActions> actions_;
    std::unique_ptr<ShortcutSettingsOpener> opener_;
    QList<QPointer<QShortcut>> shortcut_qobjs_;
    QPointer<DblCtrlFilter> dblctrl_filter_;
    QPointer<UnclaimedEscFilter> esc_filter_;
    std::unique_ptr<DblCtrlHook> dblctrl_hook_;
};

} // namespace brindle
