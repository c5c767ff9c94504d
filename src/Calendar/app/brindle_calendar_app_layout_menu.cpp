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
    settings_menu_ = m.settings_menu;
    cloud_submenu_ = m.cloud_submenu;
    task_action_ = m.task_action;
    reminder_action_ = m.reminder_action;
    festival_action_ = m.festival_action;
    notepad_action_ = m.notepad_action;
    style_action_ = m.style_action;
    auto_start_action_ = m.auto_start_action;
    shortcuts_settings_action_ = m.shortcuts_settings_action;
    member_action_ = m.member_action;
    device_action_ = m.device_action;
    cloud_storage_action_ = m.cloud_storage_action;
    msg_action_ = m.msg_action;
    tutorial_action_ = m.tutorial_action;
    update_action_ = m.update_action;
    connect(settings_btn_, &QPushButton::clicked, this, [this] { show_settings_menu(); });
}

void BrindleCalendarApp::show_settings_menu()
{
    if (style_host_) {
        style_host_->ui_set().show_settings_menu();
        return;
    }
    _defer(0, [this] {
        if (settings_menu_ && settings_btn_)
            settings_menu_->exec(settings_btn_->mapToGlobal(QPoint(0, settings_btn_->height())));
    }, QStringLiteral("settings_menu"));
}

bool BrindleCalendarApp::on_auto_start_toggled(bool checked)
{
    // The entry itself is the setting: reading it back tells whether the
    // change happened (a failure is reported in the status line).
    AutoStartSetting setting;
    setting.on_auto_start_toggled(checked, status_label_, nullptr);
    bool now = !checked;
    try {
        now = setting.check_auto_start_status();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BrindleCalendarApp.on_auto_start_toggled"));
    }
    return now == checked;
}

} // namespace brindle
