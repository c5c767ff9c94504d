#include "schedule_player/recording_backend.h"

#include <stdexcept>

namespace brindle::schedule_player::test {

void RecordingBackend::record(const QString& name, const QString& line)
{
    std::function<void(const QString&)> hook;
    {
        std::lock_guard hold(mutex_);
        calls_ << line;
        if (failing_.count(name))
            throw std::runtime_error((name + " failed").toStdString());
        hook = on_call_;
    }
    if (hook)
        hook(line);
}

void RecordingBackend::play_reminder(const QString& filename, int seconds, const QString& pre_ring)
{
    record("play_reminder", QStringLiteral("play_reminder %1 %2 [%3]").arg(filename).arg(seconds).arg(pre_ring));
}

void RecordingBackend::play_course(const QString& path, int start_sec, bool is_video)
{
    record("play_course",
           QStringLiteral("play_course %1 %2 %3").arg(path).arg(start_sec).arg(is_video ? "video" : "audio"));
}

void RecordingBackend::stop_course()
{
    record("stop_course", QStringLiteral("stop_course"));
}

void RecordingBackend::clear_finished()
{
    record("clear_finished", QStringLiteral("clear_finished"));
}

void RecordingBackend::on_progress(int row_idx, const QString& file_rel, int pos, int duration)
{
    record("on_progress", QStringLiteral("progress %1 %2 %3/%4").arg(row_idx).arg(file_rel).arg(pos).arg(duration));
}

void RecordingBackend::on_status(const QString& text)
{
    record("on_status", QStringLiteral("status ") + text);
}

void RecordingBackend::on_config_changed(const ScheduleRowChange& change)
{
    {
        std::lock_guard hold(mutex_);
        changes_.push_back(change);
    }
    record("on_config_changed",
           QStringLiteral("config %1 %2 %3%4")
               .arg(change.row)
               .arg(change.file, change.pos,
                    change.start_file ? QStringLiteral(" start=") + *change.start_file : QString()));
}

std::optional<SchedulePollReport> RecordingBackend::poll()
{
    record("poll", QStringLiteral("poll"));
    std::lock_guard hold(mutex_);
    if (!reports_.empty()) {
        auto next = reports_.front();
        reports_.pop_front();
        return next;
    }
    return steady_;
}

bool RecordingBackend::ext_started() const
{
    std::lock_guard hold(mutex_);
    return ext_started_;
}

void RecordingBackend::queue_reports(std::initializer_list<std::optional<SchedulePollReport>> reports)
{
    std::lock_guard hold(mutex_);
    reports_.insert(reports_.end(), reports.begin(), reports.end());
}

void RecordingBackend::set_steady_report(std::optional<SchedulePollReport> report)
{
    std::lock_guard hold(mutex_);
    steady_ = std::move(report);
}

void RecordingBackend::set_ext_started(bool started)
{
    std::lock_guard hold(mutex_);
    ext_started_ = started;
}

void RecordingBackend::fail(std::set<QString> names)
{
    std::lock_guard hold(mutex_);
    failing_ = std::move(names);
}

void RecordingBackend::set_on_call(std::function<void(const QString&)> hook)
{
    std::lock_guard hold(mutex_);
    on_call_ = std::move(hook);
}

QStringList RecordingBackend::calls() const
{
    std::lock_guard hold(mutex_);
    return calls_;
}

QStringList RecordingBackend::actions() const
{
    QStringList out;
    for (const QString& line : calls()) {
        if (line != QLatin1String("poll"))
            out << line;
    }
    return out;
}

QStringList RecordingBackend::statuses() const
{
    QStringList out;
    for (const QString& line : calls()) {
        if (line.startsWith(QLatin1String("status ")))
            out << line.mid(7);
    }
    return out;
}

std::vector<ScheduleRowChange> RecordingBackend::changes() const
{
    std::lock_guard hold(mutex_);
    return changes_;
}

void RecordingBackend::clear()
{
    std::lock_guard hold(mutex_);
    calls_.clear();
    changes_.clear();
}

} // namespace brindle::schedule_player::test
