#pragma once
// A media backend for engine tests: it records every call as one text line,
// answers polls from a script, and can be told to fail. Safe to call from
// the engine thread while the test reads it.
#include "schedule_player/schedule_media_backend.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <mutex>
#include <set>

namespace brindle::schedule_player::test {

class RecordingBackend : public ScheduleMediaBackend {
public:
    void play_reminder(const QString& filename, int seconds, const QString& pre_ring) override;
    void play_course(const QString& path, int start_sec, bool is_video) override;
    void stop_course() override;
    void clear_finished() override;
    void on_progress(int row_idx, const QString& file_rel, int pos, int duration) override;
    void on_status(const QString& text) override;
    void on_config_changed(const ScheduleRowChange& change) override;
    std::optional<SchedulePollReport> poll() override;
    bool ext_started() const override;

    // The next polls answer these, oldest first; then `steady_report`.
    void queue_reports(std::initializer_list<std::optional<SchedulePollReport>> reports);
    void set_steady_report(std::optional<SchedulePollReport> report);
    void set_ext_started(bool started);
    // Calls of these operation names throw std::runtime_error("<name> failed").
    void fail(std::set<QString> names);
    // Called inside every recorded call (after recording).
    void set_on_call(std::function<void(const QString& line)> hook);

    QStringList calls() const;
    // The calls without poll and ext_started lines.
    QStringList actions() const;
    QStringList statuses() const;
    std::vector<ScheduleRowChange> changes() const;
    void clear();

private:
    void record(const QString& name, const QString& line);

    mutable std::mutex mutex_;
    QStringList calls_;
    std::vector<ScheduleRowChange> changes_;
    std::deque<std::optional<SchedulePollReport>> reports_;
    std::optional<SchedulePollReport> steady_;
    bool ext_started_ = true;
    std::set<QString> failing_;
    std::function<void(const QString&)> on_call_;
};

} // namespace brindle::schedule_player::test
