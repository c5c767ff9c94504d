#pragma once
// The user's reminders in reminders.json, one-time and repeating, and the due
// check the reminder checker runs every 10 s: which reminders fire in a given
// minute, each reported once per minute.
#include "Calendar/core/json_io.h"
#include "Calendar/core/record_list_file.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace brindle {

class ReminderManager {
public:
    // Takes the write-back of the loaded list and runs it when it suits the
    // owner (the window: after its first frame).
    using WriteBack = std::function<void(std::function<void()> write)>;

    // Reads reminders.json, converts legacy records and numbers missing or
    // duplicate ids. The file is written back only when that changed something
    // or it did not exist: at once, or through `write_back`, which then skips
    // the write when a save or reload came first. A failed write is logged and
    // the list kept.
    explicit ReminderManager(const WriteBack& write_back = {});
    // A write-back still waiting then does nothing.
    ~ReminderManager();
    ReminderManager(const ReminderManager&) = delete;
    ReminderManager& operator=(const ReminderManager&) = delete;

    // The records in file order; callers only read them.
    const Json& reminders() const { return reminders_; }

    // Writes the list (through the line of writes, as every change below).
    void save();
    // Re-reads the file; what was already reported stays reported.
    void reload();

    // Every change below holds at once and is saved through the line of
    // writes (data_saves.h), so a slow disk never holds the caller. A save
    // refused at once puts the list back as it was and the error travels on;
    // a write that fails later is told when it ends, and the change stays
    // for the next save to carry.

    // Throws std::invalid_argument when the date part of `start_datetime` is
    // no date; the list is then unchanged. Returns a copy of the new record.
    Json add_reminder(const QString& title, const QString& start_datetime, int duration_days,
                      const QString& reminder_type = QStringLiteral("once"),
                      const QString& repeat_type = QStringLiteral("none"), const Json& repeat_value = nullptr,
                      const Json& end_date = nullptr, const QString& remind_time = QStringLiteral("08:00"));
    bool update_reminder(long long rid, const Json& fields);
    void delete_reminder(long long rid);
    // Every id of a selection, with one save.
    void delete_reminders(const std::vector<long long>& rids);

    // The records due in the minute of `dt` that were not yet reported for
    // it, in list order. A record that cannot be evaluated costs one console
    // line and is skipped.
    std::vector<Json> get_active_reminders_for_datetime(const QDateTime& dt);

private:
    bool migrate();
    // Saves the list; on failure puts `before` back and rethrows.
    void save_change(Json before);
    void write_back_loaded();

    RecordListFile file_;
    Json reminders_ = Json::array();
    std::shared_ptr<bool> write_back_pending_ = std::make_shared<bool>(false);
    std::unordered_set<std::string> once_triggered_;
    std::unordered_map<std::string, int> last_trigger_;
};

} // namespace brindle
