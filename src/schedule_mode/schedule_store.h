#pragma once
// The one owner of schedule.json. The settings dialog and the playback
// engine both save through it: every write is serialised under one lock,
// taken from the store's own copy and replaced atomically, so no mutable
// configuration is shared between threads.
#include "Calendar/core/unreadable_file_guard.h"
#include "schedule_mode/schedule_file.h"

#include <QString>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace brindle::schedule_mode {

class ScheduleStore {
public:
    explicit ScheduleStore(QString path);
    ScheduleStore(const ScheduleStore&) = delete;
    ScheduleStore& operator=(const ScheduleStore&) = delete;

    // The process's store of the file at `path`; created on first use.
    static ScheduleStore& for_path(const QString& path);

    const QString& path() const { return path_; }

    // Reads the file afresh; the default configuration when it is missing or
    // unreadable (an unreadable file is copied aside before it is replaced).
    ScheduleConfig load();

    // Writes the normalised form of `cfg` whole and returns the path; `cfg`
    // is not changed. Failures throw and leave the file as it was.
    QString save(const ScheduleConfig& cfg);

    // Applies `edit` to the store's current configuration and writes it.
    QString update(const std::function<void(ScheduleConfig&)>& edit);

    // Stores where a row's playback stopped. The row is named by its index
    // and its course folder; when that row has changed meanwhile the update
    // is dropped and false returned.
    bool update_progress(int row, const Json& course_dir, const Json& file, const Json& pos,
                         const std::optional<Json>& start_file = std::nullopt);

    // A copy of the configuration last read or written.
    ScheduleConfig snapshot();

private:
    ScheduleConfig read_file_locked();
    ScheduleConfig& current_locked();
    void write_locked(ScheduleConfig normalized);

    QString path_;
    std::mutex mutex_;
    std::optional<ScheduleConfig> current_;
    UnreadableFileGuard unreadable_;
};

// The timetable file of the data folder, through its store.
ScheduleConfig load_config();
QString save_config(const ScheduleConfig& cfg);

} // namespace brindle::schedule_mode
