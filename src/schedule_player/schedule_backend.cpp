#include "schedule_player/schedule_backend.h"

#include "Calendar/core/crash_log.h"
#include "platform/byte_paths.h"
#include "platform/fs_name_codec.h"
#include "schedule_player/media_player_port.h"

#include <chrono>
#include <cmath>

namespace brindle::schedule_player {

namespace schedule_backend_detail {

double steady_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A configured player program counts only when it names a regular file.
QString existing_program(const schedule_mode::ScheduleConfig& cfg, const char* key)
{
    if (!cfg.is_object() || !cfg.contains(key) || !cfg[key].is_string())
        return {};
    const QString path = QString::fromStdString(cfg[key].get<std::string>()).trimmed();
    return !path.isEmpty() && path_is_file(path) ? path : QString();
}

} // namespace schedule_backend_detail

ScheduleBackend::ScheduleBackend(ScheduleBackendOptions options) : options_(std::move(options))
{
    if (!options_.monotonic)
        options_.monotonic = schedule_backend_detail::steady_seconds;
    if (!options_.cpu_seconds)
        options_.cpu_seconds = process_cpu_seconds;
    qRegisterMetaType<ScheduleRowChange>();
}

ScheduleBackend::~ScheduleBackend()
{
    _close_proc();
}

double ScheduleBackend::now_mono() const
{
    return options_.monotonic();
}

void ScheduleBackend::play_reminder(const QString& filename, int seconds, const QString& pre_ring)
{
    emit sig_play_reminder(filename, seconds, pre_ring);
}

void ScheduleBackend::play_course(const QString& path, int start_sec, bool is_video)
{
    {
        std::lock_guard guard(lock_);
        played_path_ = path;
    }
    emit sig_play_course(path, start_sec, is_video);
}

void ScheduleBackend::stop_course()
{
    emit sig_stop_course();
}

void ScheduleBackend::clear_finished()
{
    std::lock_guard guard(lock_);
    finished_ = false;
}

void ScheduleBackend::on_progress(int row_idx, const QString& file_rel, int pos, int duration)
{
    QString unplayable;
    {
        std::lock_guard guard(lock_);
        if (!played_path_.isEmpty() && played_path_ == failed_path_)
            unplayable = failed_reason_;
    }
    emit sig_progress(row_idx, file_rel, pos, duration);
    if (!unplayable.isEmpty())
        emit sig_course_unplayable(row_idx, unplayable);
}

void ScheduleBackend::on_status(const QString& text)
{
    emit sig_status(text);
}

void ScheduleBackend::on_config_changed(const ScheduleRowChange& change)
{
    emit sig_config_changed(change);
}

std::optional<SchedulePollReport> ScheduleBackend::poll()
{
    std::lock_guard guard(lock_);
    SchedulePollReport report;
    if (mode_ != QLatin1String("external")) {
        report.finished = finished_;
        report.position = position_;
        report.duration = duration_;
        report.ext_done = false;
        return report;
    }
    bool done = false;
    if (proc_)
        done = proc_->has_exited();
    if (!ext_started_ && proc_ && !done) {
        const double cpu = options_.cpu_seconds(proc_->pid());
        // Both rules are strict: exactly 0.05 s or 30.0 s does not confirm.
        if (cpu > ext_cpu_base_ + EXT_CPU_RISE_SEC || now_mono() - ext_t0_ > EXT_CONFIRM_AFTER_SEC)
            ext_started_ = true;
    } else if (done) {
        ext_started_ = true;
    }
    report.finished = false;
    report.duration = duration_;
    report.ext_done = done;
    return report;
}

bool ScheduleBackend::ext_started() const
{
    std::lock_guard guard(lock_);
    return ext_started_;
}

void ScheduleBackend::reload(const schedule_mode::ScheduleConfig& cfg)
{
    QString audio;
    QString video;
    try {
        audio = schedule_backend_detail::existing_program(cfg, "audio_player");
        video = schedule_backend_detail::existing_program(cfg, "video_player");
    } catch (...) {
        _log_exc(QStringLiteral("ScheduleBackend.reload"));
        audio.clear();
        video.clear();
    }
    std::lock_guard guard(lock_);
    audio_player_ = audio;
    video_player_ = video;
}

QString ScheduleBackend::open_course(const QString& path, int start_sec, bool is_video)
{
    emit sig_stop_internal();
    _close_proc();
    QString player;
    {
        std::lock_guard guard(lock_);
        finished_ = false;
        position_ = std::max(0, start_sec);
        duration_ = 0;
        player = is_video ? video_player_ : audio_player_;
        mode_ = player.isEmpty() ? QStringLiteral("internal") : QStringLiteral("external");
        failed_path_.clear();
        failed_reason_.clear();
        if (player.isEmpty())
            ext_started_ = true;
    }
    QString failure;
    if (!player.isEmpty()) {
        try {
            // The disk's bytes of both names: a name that is not UTF-8 reaches the player whole.
            auto child = std::make_shared<ChildProcess>(
                ChildProcess::start(fs_encode(player).toStdString(), {fs_encode(path).toStdString()}));
            const double base = options_.cpu_seconds(child->pid());
            std::lock_guard guard(lock_);
            proc_ = std::move(child);
            ext_started_ = false;
            ext_cpu_base_ = base;
            ext_t0_ = now_mono();
        } catch (const std::exception& e) {
            std::lock_guard guard(lock_);
            mode_ = QStringLiteral("internal");
            proc_.reset();
            ext_started_ = true;
            failure = QString::fromLocal8Bit(e.what());
        }
    }
    const QUrl url = fs_local_file_url(path);
    course_url_ = url;
    course_path_ = path;
    if (mode_ == QLatin1String("external")) {
        // The built-in player only loads the file, to learn its duration.
        emit sig_stop_internal();
        emit sig_source(url);
        return failure;
    }
    emit sig_source(url);
    if (start_sec > 0)
        emit sig_seek(static_cast<qint64>(start_sec) * 1000);
    emit sig_play_internal();
    return failure;
}

void ScheduleBackend::close_course()
{
    {
        std::lock_guard guard(lock_);
        finished_ = false;
        position_ = -1;
        duration_ = 0;
        mode_ = QStringLiteral("idle");
        ext_started_ = true;
    }
    course_url_.clear();
    course_path_.clear();
    _close_proc();
    emit sig_stop_internal();
}

void ScheduleBackend::_close_proc()
{
    std::shared_ptr<ChildProcess> taken;
    {
        std::lock_guard guard(lock_);
        taken.swap(proc_);
    }
    if (taken)
        taken->kill_and_reap();
}

void ScheduleBackend::attach_players(MediaPlayerPort* course, MediaPlayerPort* tip)
{
    if (course) {
        connect(this, &ScheduleBackend::sig_source, course, &MediaPlayerPort::set_source);
        connect(this, &ScheduleBackend::sig_seek, course, &MediaPlayerPort::set_position);
        connect(this, &ScheduleBackend::sig_play_internal, course, &MediaPlayerPort::play);
        connect(this, &ScheduleBackend::sig_stop_internal, course, &MediaPlayerPort::stop);
        connect(course, &MediaPlayerPort::position_changed, this, &ScheduleBackend::_on_sched_position);
        connect(course, &MediaPlayerPort::duration_changed, this, &ScheduleBackend::_on_sched_duration);
        connect(course, &MediaPlayerPort::failed, this, &ScheduleBackend::_on_sched_failed);
    }
    if (tip) {
        connect(this, &ScheduleBackend::sig_tip_source, tip, &MediaPlayerPort::set_source);
        connect(this, &ScheduleBackend::sig_tip_play, tip, &MediaPlayerPort::play);
        connect(this, &ScheduleBackend::sig_tip_stop, tip, &MediaPlayerPort::stop);
        connect(tip, &MediaPlayerPort::failed, this, [this](const QUrl& url, const QString& reason) {
            emit sig_tip_failed(fs_path_of_local_url(url), reason);
        });
    }
}

QString ScheduleBackend::mode() const
{
    std::lock_guard guard(lock_);
    return mode_;
}

pid_t ScheduleBackend::player_pid() const
{
    std::lock_guard guard(lock_);
    return proc_ ? proc_->pid() : 0;
}

void ScheduleBackend::_on_sched_position(qint64 ms)
{
    std::lock_guard guard(lock_);
    position_ = static_cast<int>(std::max<qint64>(0, ms / 1000));
    if (duration_ > 0 && position_ >= duration_)
        finished_ = true;
}

void ScheduleBackend::_on_sched_failed(const QUrl& url, const QString& reason)
{
    // A report about a file played before is late news: the course has changed.
    if (url != course_url_)
        return;
    const QString path = course_path_;
    {
        std::lock_guard guard(lock_);
        if (mode_ != QLatin1String("internal"))
            return;
        finished_ = true;
        failed_path_ = path;
        failed_reason_ = reason;
    }
    emit sig_course_failed(path, reason);
}

void ScheduleBackend::_on_sched_duration(qint64 ms)
{
    std::lock_guard guard(lock_);
    duration_ = static_cast<int>(std::max<qint64>(0, ms / 1000));
}

} // namespace brindle::schedule_player

#include "moc_schedule_backend.cpp"
#include "moc_media_player_port.cpp" // the port lives in its header
