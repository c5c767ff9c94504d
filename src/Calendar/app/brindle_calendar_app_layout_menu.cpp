// The settings menu under the gear button and its cloud submenu, whose
// entries open the cloud service's windows (_open_cloud).
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/app/app_festival_host.h"
#include "Calendar/app/app_hotkey_host.h"
#include "Calendar/app/app_style_host.h"
#include "Calendar/app/app_task_windows.h"
#include "Calendar/festivals/festival_dialogs.h"
#include "Calendar/hotkeys/shortcut_bindings.h"
#include "Calendar/reminders/auto_start_setting.h"
#include "notepad/ui/notepad_feature.h"
#include "uiset/settings_menu.h"
#include "uiset/ui_set.h"

#include <QLabel>
#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace brindle {

void BrindleCalendarApp::_build_settings_menu()
{
    SettingsMenuActions actions;
    actions.open_task_manager = [this] { task_windows_->open_task_manager(); };
    actions.open_reminder_manager = [this] { task_windows_->open_reminder_manager(); };
    actions.open_festival_manager = [this] { festival_host_->dialogs().open_festival_manager(); };
    actions.open_notepad_manager = [this] { notepad_->open_notepad_manager(); };
    if (style_host_)
        actions.open_style_settings = [this] { style_host_->ui_set().open_style_settings(); };
    actions.check_auto_start_status = [] {
        try {
            return AutoStartSetting().check_auto_start_status();
        } catch (...) {
            _log_exc(QStringLiteral("BrindleCalendarApp._build_settings_menu"));
            return false;
        }
    };
    actions.on_auto_start_toggled = [this](bool checked) { return on_auto_start_toggled(checked); };
    if (hotkey_host_)
        actions.show_shortcut_settings = [this] { hotkey_host_->bindings().show_shortcut_settings(); };
    actions.open_cloud = [this](const QString& key) { _open_cloud(key); };

    settings_menu_logic_ = std::make_unique<SettingsMenu>(this, std::move(actions));
    const SettingsMenu::Widgets m = settings_menu_logic_->widgets();
    ui_.settings_menu = m.settings_menu;
    ui_.cloud_submenu = m.cloud_submenu;
    ui_.task_action = m.task_action;
    ui_.reminder_action = m.reminder_action;
    ui_.festival_action = m.festival_action;
    ui_.notepad_action = m.notepad_action;
    ui_.style_action = m.style_action;
    ui_.auto_start_action = m.auto_start_action;
    ui_.shortcuts_settings_action = m.shortcuts_settings_action;
    ui_.member_action = m.member_action;
    ui_.device_action = m.device_action;
    ui_.cloud_storage_action = m.cloud_storage_action;
    ui_.msg_action = m.msg_action;
    ui_.tutorial_action = m.tutorial_action;
    ui_.update_action = m.update_action;
    connect(ui_.settings_btn, &QPushButton::clicked, this, [this] { show_settings_menu(); });
}

void BrindleCalendarApp::show_settings_menu()
{
    if (style_host_) {
        style_host_->ui_set().show_settings_menu();
        return;
    }
    _defer(
        0,
        [this] {
            if (ui_.settings_menu && ui_.settings_btn)
                ui_.settings_menu->exec(ui_.settings_btn->mapToGlobal(QPoint(0, ui_.settings_btn->height())));
        },
        QStringLiteral("settings_menu"));
}

bool BrindleCalendarApp::on_auto_start_toggled(bool checked)
{
    // The entry itself is the setting: reading it back tells whether the
    // change happened (a failure is reported in the status line).
    AutoStartSetting setting;
    setting.on_auto_start_toggled(checked, ui_.status_label, nullptr);
    bool now = !checked;
    try {
        now = setting.check_auto_start_status();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BrindleCalendarApp.on_auto_start_toggled"));
    }
    return now == checked;
}

} // namespace brindle
