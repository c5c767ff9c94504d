#pragma once
// The main window's end of the timetable settings window: opens one window
// at a time, forwards playback's progress and saved resume points into it,
// and carries its requests (reload, track switch, start and stop, status)
// to the window's timetable part. Every configuration it passes on is
// copied by the engine, so the window keeps its own.
#include "Calendar/app/app_timetable.h"
#include "schedule_mode/schedule_settings_host.h"
#include "schedule_mode/ui/schedule_settings_dialog.h"

#include <QPointer>

namespace brindle {

class AppScheduleSettings final : public ScheduleSettingsView, public schedule_mode::ScheduleSettingsHost {
public:
    AppScheduleSettings(TimetableWindowHost& host, AppTimetable& timetable);
    ~AppScheduleSettings() override;
    AppScheduleSettings(const AppScheduleSettings&) = delete;
    AppScheduleSettings& operator=(const AppScheduleSettings&) = delete;

    // ScheduleSettingsView: open_schedule_settings.
    void open() override;
    void show_progress(int row, const QString& file_rel, int pos, int duration) override;
    void show_unplayable(int row, const QString& reason) override;
    void show_unplayable_files(const QHash<QString, QString>& files) override;
    void merge_row_change(const schedule_player::ScheduleRowChange& change) override;

    void _schedule_engine_reload(const schedule_mode::ScheduleConfig& cfg) override;
    void _schedule_switch_track(int row, const QString& file_rel, bool set_start) override;
    void _schedule_set_running(bool running, const schedule_mode::ScheduleConfig& cfg) override;
    void show_status(const QString& text) override;

    // The window opened last, shown or closed; null before the first.
    schedule_mode::ScheduleSettingsDialog* dialog() const { return dialog_; }

private:
    schedule_mode::ScheduleSettingsDialog* _build_schedule_settings_dialog();

    TimetableWindowHost& host_;
    AppTimetable& timetable_;
    QPointer<schedule_mode::ScheduleSettingsDialog> dialog_;
};

} // namespace brindle
