#include "Calendar/app/app_timetable.h"

#include "Calendar/app/app_schedule_settings.h"
#include "Calendar/app/qt_media_player_port.h"
#include "Calendar/core/crash_log.h"
#include "schedule_mode/schedule_store.h"
#include "schedule_player/schedule_backend.h"
#include "schedule_player/schedule_engine.h"
#include "schedule_player/schedule_reminder_player.h"

#include <QFileInfo>

namespace brindle {

using schedule_player::ScheduleBackend;
using schedule_player::ScheduleRowChange;

AppTimetable::AppTimetable(TimetableWindowHost& host) : QObject(nullptr), host_(host)
{
    backend_ = std::make_shared<ScheduleBackend>();
    reminders_ = new schedule_player::ScheduleReminderPlayer(backend_.get(), schedule_mode::music_dir(), this);
    ScheduleBackend* b = backend_.get();
    connect(b, &ScheduleBackend::sig_play_course, this, &AppTimetable::_schedule_play_course_main);
    connect(b, &ScheduleBackend::sig_stop_course, this, &AppTimetable::_schedule_stop_course_main);
    connect(b, &ScheduleBackend::sig_play_reminder, reminders_,
            &schedule_player::ScheduleReminderPlayer::_schedule_play_reminder_main);
    connect(b, &ScheduleBackend::sig_status, this, &AppTimetable::_schedule_status_main);
    connect(b, &ScheduleBackend::sig_progress, this, &AppTimetable::_schedule_progress_main);
    connect(b, &ScheduleBackend::sig_config_changed, this, &AppTimetable::_schedule_config_changed_main);
    connect(b, &ScheduleBackend::sig_course_failed, this, &AppTimetable::_schedule_course_failed_main);
    connect(b, &ScheduleBackend::sig_tip_failed, this, &AppTimetable::_schedule_tip_failed_main);
    connect(b, &ScheduleBackend::sig_course_unplayable, this, &AppTimetable::_schedule_unplayable_main);
    settings_ = std::make_unique<AppScheduleSettings>(host_, *this);
}

AppTimetable::~AppTimetable()
{
    // The engine thread is stopped before the window goes; a thread that
    // outran its bound keeps the backend alive through its own reference.
    disconnect(backend_.get(), nullptr, this, nullptr);
    if (engine_)
        engine_->stop(false);
}

bool AppTimetable::load_running()
{
    return json_truthy(schedule_mode::load_config().value("running", Json()));
}

bool AppTimetable::create_engine()
{
    try {
        engine_ = schedule_player::ScheduleEngine::create(backend_, schedule_mode::default_config());
    } catch (...) {
        _log_exc(QStringLiteral("AppTimetable.create_engine"));
        engine_.reset();
    }
    return engine_ != nullptr;
}

void AppTimetable::autostart()
{
    if (host_.is_closing() || !host_.schedule_running())
        return;
    _schedule_engine_set_running(true);
}

void AppTimetable::stop_engine(double timeout_s)
{
    if (engine_)
        engine_->stop(true, timeout_s);
}

void AppTimetable::stop_course_main()
{
    _schedule_stop_course_main();
}

void AppTimetable::stop_reminder_timer()
{
    reminders_->shut_down();
}

void AppTimetable::attach_players(DeferredMediaPlayer* course, DeferredMediaPlayer* tip)
{
    // The ports are the players' children: they follow them to the media
    // thread and are deleted with them.
    auto* course_port = course ? new QtMediaPlayerPort(course) : nullptr;
    auto* tip_port = tip ? new QtMediaPlayerPort(tip) : nullptr;
    backend_->attach_players(course_port, tip_port);
}

bool AppTimetable::open_settings()
{
    if (!settings_)
        return false;
    settings_->open();
    return true;
}

bool AppTimetable::_schedule_engine_set_running(bool running, const std::optional<Json>& cfg, bool manual)
{
    if (!engine_ || !backend_)
        return false;
    std::optional<Json> config = cfg;
    if (!config) {
        try {
            config = schedule_mode::load_config();
        } catch (...) {
            _log_exc(QStringLiteral("AppTimetable._schedule_engine_set_running"));
            config.reset();
        }
    }
    if (config) {
        try {
            backend_->reload(*config);
            engine_->reload(*config);
        } catch (const std::exception&) {
            _log_exc(QStringLiteral("AppTimetable._schedule_engine_set_running.reload"));
        }
    }
    if (running) {
        // The course players must exist before the engine's first start:
        // a start sent to players not yet made is lost, and the slot would
        // show its first file at 00:00 to its end.
        host_.start_media();
        if (manual) {
            try {
                engine_->request_start_now();
            } catch (const std::exception&) {
                _log_exc(QStringLiteral("AppTimetable._schedule_engine_set_running.request_start_now"));
            }
        }
        return engine_->start();
    }
    engine_->stop(false, 3.0);
    _schedule_stop_course_main();
    return false;
}

bool AppTimetable::_schedule_switch_track(const Json& row, const QString& file_rel, bool set_start)
{
    if (!engine_)
        return false;
    try {
        return engine_->request_switch_track(row, file_rel, set_start);
    } catch (...) {
        _log_exc(QStringLiteral("AppTimetable._schedule_switch_track"));
        return false;
    }
}

void AppTimetable::_schedule_engine_reload(const Json& cfg)
{
    try {
        if (backend_)
            backend_->reload(cfg);
        if (engine_)
            engine_->reload(cfg);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("AppTimetable._schedule_engine_reload"));
    }
}

void AppTimetable::_schedule_play_course_main(const QString& path, int start_sec, bool is_video)
{
    if (!backend_)
        return;
    // A file started again is judged anew: a failure told again below.
    if (unplayable_files_.remove(path) > 0)
        _show_unplayable_files();
    const QString failure = backend_->open_course(path, start_sec, is_video);
    if (!failure.isEmpty())
        _schedule_status_main(QStringLiteral("课表：外部播放器启动失败，已改用内置播放（%1）").arg(failure));
}

void AppTimetable::_schedule_stop_course_main()
{
    if (backend_)
        backend_->close_course();
}

void AppTimetable::_schedule_status_main(const QString& text)
{
    host_.set_status_text(text);
}

void AppTimetable::_schedule_progress_main(int row, const QString& file_rel, int pos, int duration)
{
    if (!settings_)
        return;
    try {
        settings_->show_progress(row, file_rel, pos, duration);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("AppTimetable._schedule_progress_main"));
    }
}

void AppTimetable::_schedule_config_changed_main(const ScheduleRowChange& change)
{
    if (!settings_)
        return;
    try {
        settings_->merge_row_change(change);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("AppTimetable._schedule_config_changed_main"));
    }
}

void AppTimetable::_schedule_course_failed_main(const QString& path, const QString& reason)
{
    _schedule_status_main(QStringLiteral("课表：无法播放 %1（%2）").arg(QFileInfo(path).fileName(), reason));
    // The status line is the clock's a second later: the settings window
    // keeps the file and its cause in view.
    unplayable_files_.insert(path, reason);
    _show_unplayable_files();
}

void AppTimetable::_show_unplayable_files()
{
    if (!settings_)
        return;
    try {
        settings_->show_unplayable_files(unplayable_files_);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("AppTimetable._show_unplayable_files"));
    }
}

void AppTimetable::_schedule_tip_failed_main(const QString& path, const QString& reason)
{
    _schedule_status_main(QStringLiteral("课表：提醒音无法播放 %1（%2）").arg(QFileInfo(path).fileName(), reason));
}

void AppTimetable::_schedule_unplayable_main(int row, const QString& reason)
{
    if (!settings_)
        return;
    try {
        settings_->show_unplayable(row, reason);
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("AppTimetable._schedule_unplayable_main"));
    }
}

void AppTimetable::set_settings_view(std::unique_ptr<ScheduleSettingsView> view)
{
    settings_ = std::move(view);
}

} // namespace brindle

#include "moc_app_timetable.cpp"
