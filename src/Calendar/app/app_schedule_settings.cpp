#include "Calendar/app/app_schedule_settings.h"

#include "Calendar/core/crash_log.h"
#include "schedule_mode/ui/schedule_settings_dialog.h"
#include "schedule_mode/schedule_store.h"
#include "schedule_player/row_change_merge.h"

#include <QTimer>

namespace brindle {

using schedule_mode::ScheduleSettingsDialog;

AppScheduleSettings::AppScheduleSettings(TimetableWindowHost& host, AppTimetable& timetable)
    : host_(host), timetable_(timetable)
{
}

AppScheduleSettings::~AppScheduleSettings()
{
    // The window is the main window's child; it must not call back into a
    // host that is gone.
    delete dialog_.data();
}

ScheduleSettingsDialog* AppScheduleSettings::_build_schedule_settings_dialog()
{
    return new ScheduleSettingsDialog(*this, schedule_mode::load_config(), host_.main_window());
}

void AppScheduleSettings::open()
{
    if (dialog_ && dialog_->isVisible()) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    if (ScheduleSettingsDialog* old = dialog_.data()) {
        // A closed window's pending auto-save still belongs in the file.
        if (old->auto_save_timer()->isActive()) {
            old->auto_save_timer()->stop();
            old->_auto_save();
        }
        old->deleteLater();
    }
    dialog_ = _build_schedule_settings_dialog();
    dialog_->set_unplayable_files(timetable_.unplayable_files());
    dialog_->show();
}

void AppScheduleSettings::show_progress(int row, const QString& file_rel, int pos, int duration)
{
    if (dialog_)
        dialog_->show_progress(row, file_rel, pos, duration);
}

void AppScheduleSettings::show_unplayable(int row, const QString& reason)
{
    if (dialog_)
        dialog_->show_unplayable(row, reason);
}

void AppScheduleSettings::show_unplayable_files(const QHash<QString, QString>& files)
{
    if (dialog_)
        dialog_->set_unplayable_files(files);
}

void AppScheduleSettings::merge_row_change(const schedule_player::ScheduleRowChange& change)
{
    if (dialog_ && schedule_player::merge_row_change(dialog_->config_for_merge(), change))
        dialog_->show_stored_progress(change.row);
}

void AppScheduleSettings::_schedule_engine_reload(const schedule_mode::ScheduleConfig& cfg)
{
    timetable_._schedule_engine_reload(cfg);
    // Every save and import lands in schedule.json before this call: the
    // grid shows the new slots at once (one redraw for a burst of edits).
    host_.refresh_schedule_view();
}

void AppScheduleSettings::_schedule_switch_track(int row, const QString& file_rel, bool set_start)
{
    timetable_._schedule_switch_track(Json(row), file_rel, set_start);
}

void AppScheduleSettings::_schedule_set_running(bool running, const schedule_mode::ScheduleConfig& cfg)
{
    host_.set_schedule_running(running);
    try {
        timetable_._schedule_engine_set_running(running, cfg, true);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("AppScheduleSettings._schedule_set_running"));
    }
    host_.apply_schedule_mode_display();
}

void AppScheduleSettings::show_status(const QString& text)
{
    host_.set_status_text(text);
}

} // namespace brindle
