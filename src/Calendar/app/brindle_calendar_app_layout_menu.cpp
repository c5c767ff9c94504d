// The settings menu under the gear button and its cloud submenu. The cloud
// service centre's entries report that the account window is not there yet.
#include "Calendar/app/brindle_calendar_app.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/zh_dialogs.h"
#include "Calendar/app/app_festival_host.h"
#include "Calendar/app/app_hotkey_host.h"
#include "Calendar/app/app_style_host.h"
#include "Calendar/app/app_task_windows.h"
#include "Calendar/festivals/festival_dialogs.h"
#include "Calendar/hotkeys/shortcut_bindings.h"
#include "Calendar/reminders/auto_start_setting.h"
#include "notepad/notepad_feature.h"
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
    actions.open_task_manager = [this] { _task_windows->open_task_manager(); };
    actions.open_reminder_manager = [this] { _task_windows->open_reminder_manager(); };
    actions.open_festival_manager = [this] { _festival_host->dialogs().open_festival_manager(); };
    actions.open_notepad_manager = [this] { notepad->open_notepad_manager(); };
    if (_style_host)
        actions.open_style_settings = [this] { _style_host->ui_set().open_style_settings(); };
    actions.check_auto_start_status = [] {
        try {
            return AutoStartSetting().check_auto_start_status();
        } catch (...) {
            _log_exc(QStringLiteral("BrindleCalendarApp._build_settings_menu"));
            return false;
        }
    };
    actions.on_auto_start_toggled = [this](bool checked) { return on_auto_start_toggled(checked); };
    if (_hotkey_host)
        actions.show_shortcut_settings = [this] { _hotkey_host->bindings().show_shortcut_settings(); };
    actions.open_cloud = [this](const QString& key) { _open_cloud(key); };

    _settings_menu = std::make_unique<SettingsMenu>(this, std::move(actions));
    const SettingsMenu& m = *_settings_menu;
    settings_menu = m.settings_menu;
    cloud_submenu = m.cloud_submenu;
    task_action = m.task_action;
    reminder_action = m.reminder_action;
    festival_action = m.festival_action;
    notepad_action = m.notepad_action;
    style_action = m.style_action;
    auto_start_action = m.auto_start_action;
    shortcuts_settings_action = m.shortcuts_settings_action;
    member_action = m.member_action;
    device_action = m.device_action;
    cloud_storage_action = m.cloud_storage_action;
    msg_action = m.msg_action;
    tutorial_action = m.tutorial_action;
    update_action = m.update_action;
    connect(settings_btn, &QPushButton::clicked, this, [this] { show_settings_menu(); });
}

void BrindleCalendarApp::show_settings_menu()
{
    if (_style_host) {
        _style_host->ui_set().show_settings_menu();
        return;
    }
    _defer(0, [this] {
        if (settings_menu && settings_btn)
            settings_menu->exec(settings_btn->mapToGlobal(QPoint(0, settings_btn->height())));
    }, QStringLiteral("settings_menu"));
}

bool BrindleCalendarApp::on_auto_start_toggled(bool checked)
{
    // The entry itself is the setting: reading it back tells whether the
    // change happened (a failure is reported in the status line).
    AutoStartSetting setting;
    setting.on_auto_start_toggled(checked, status_label, nullptr);
    bool now = !checked;
    try {
        now = setting.check_auto_start_status();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("BrindleCalendarApp.on_auto_start_toggled"));
    }
    return now == checked;
}

} // namespace brindle
