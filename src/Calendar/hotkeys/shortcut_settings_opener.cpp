#include "Calendar/hotkeys/shortcut_settings_opener.h"

#include "Calendar/core/config.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/hotkeys/hotkey_host.h"
#include "Calendar/hotkeys/shortcut_settings_dialog.h"

#include <QPointer>

#include <optional>

namespace brindle {

namespace {
const QString DLG_KEY = QStringLiteral("shortcut_dlg");
} // namespace

ShortcutSettingsOpener::ShortcutSettingsOpener(HotkeyHost& host, std::function<Json()> current,
                                               std::function<void()> apply, std::function<bool()> system_wide,
                                               std::function<void()> suspend)
    : host_(host), current_(std::move(current)), apply_(std::move(apply)), system_wide_(std::move(system_wide)),
      suspend_(std::move(suspend))
{
}

void ShortcutSettingsOpener::show_shortcut_settings()
{
    if (host_.is_closing() || shortcut_dlg_open_)
        return;
    shortcut_dlg_open_ = true;
    try {
        host_.defer(
            0, [this] { _open_shortcut_settings_now(); }, DLG_KEY);
    } catch (...) {
        shortcut_dlg_open_ = false;
        _log_exc(QStringLiteral("show_shortcut_settings"));
        return;
    }
    if (!host_.has_deferred(DLG_KEY)) // the queue refused it, e.g. while closing
        _open_shortcut_settings_now();
}

ShortcutSettingsDialog* ShortcutSettingsOpener::_build_shortcut_settings()
{
    return new ShortcutSettingsDialog(host_.main_window(), current_(), system_wide_());
}

void ShortcutSettingsOpener::_open_shortcut_settings_now()
{
    struct GuardReset {
        bool& flag_;
        ~GuardReset() { flag_ = false; }
    } reset{shortcut_dlg_open_};

    QPointer<ShortcutSettingsDialog> dialog;
    try {
        dialog = _build_shortcut_settings();
    } catch (...) {
        _log_exc(QStringLiteral("ShortcutSettingsOpener._open_shortcut_settings_now.build"));
        return;
    }
    struct HotkeysBack {
        std::function<void()>& apply_;
        HotkeyHost& host_;
        bool suspended_ = false;
        ~HotkeysBack()
        {
            // A window that is closing has let go of its hotkeys for good.
            if (!suspended_ || !apply_ || host_.is_closing())
                return;
            try {
                apply_();
            } catch (...) {
                _log_exc(QStringLiteral("apply_shortcuts"));
            }
        }
    } hotkeys_back{apply_, host_};
    try {
        if (suspend_) {
            suspend_();
            hotkeys_back.suspended_ = true;
        }
    } catch (...) {
        _log_exc(QStringLiteral("ShortcutSettingsOpener._open_shortcut_settings_now.suspend"));
        hotkeys_back.suspended_ = true;
    }
    bool accepted = false;
    try {
        accepted = exec_dialog(dialog) == QDialog::Accepted;
    } catch (...) {
        _log_exc(QStringLiteral("ShortcutSettingsOpener._open_shortcut_settings_now.exec"));
        accepted = false;
    }
    std::optional<Json> result;
    if (accepted && dialog)
        result = dialog->result_values();
    if (!result || result->empty())
        return;
    hotkeys_back.suspended_ = false; // the apply below takes them back

    // A failure is told in a box: the status line is the clock's, rewritten
    // every second, and would lose it before it was read. Not stored, the
    // bindings still apply until the program exits.
    const QPointer<QWidget> window(host_.main_window());
    HotkeyHost& host = host_;
    save_setting_or_tell(
        host_.main_window(), "shortcuts", QStringLiteral("快捷键"), [&] { host_.config().set("shortcuts", *result); },
        [window, &host](bool saved) {
            if (!saved || !window)
                return;
            try {
                host.set_status_text(QStringLiteral("快捷键设置已保存"));
            } catch (const std::exception&) {
                _log_exc(QStringLiteral("ShortcutSettingsOpener._open_shortcut_settings_now.set_status_text"));
            }
        });
    apply_();
}

} // namespace brindle
