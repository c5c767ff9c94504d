#pragma once
// The user's tasks in tasks.json: one-time and repeating tasks, a history of
// archived ones, and the tasks that fall on a date (memoised per date until
// the next change).
#include "Calendar/core/json_io.h"
#include "Calendar/core/local_clock.h"
#include "Calendar/core/record_list_file.h"
#include "Calendar/core/repeat_rule.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <map>
#include <optional>
#include <vector>

namespace brindle {

class TaskManager {
public:
    // Reads tasks.json of the data folder; records without an id, or with an
    // id an earlier record holds, are numbered. Nothing is written.
    explicit TaskManager(LocalClock clock = system_local_now);

    // The records in file order; callers only read them.
    const Json& tasks() const { return tasks_; }

    // Writes the list (through the line of writes, as every change below).
    void save();
    void reload();

    // Every change below holds at once and is saved through the line of
    // writes (data_saves.h), so a slow disk never holds the caller. A save
    // refused at once (past the file's bound) puts the list back as it was
    // and the error travels on; a write that fails later is told when it
    // ends, and the change stays for the next save to carry.

    // Builds, appends and saves the record; returns a copy of it.
    Json add_task(const QString& name, const QString& date_str, const QString& task_type = QStringLiteral("once"),
                  const QString& repeat_type = QStringLiteral("none"), const Json& repeat_value = nullptr,
                  const Json& end_date = nullptr, const Json& remind_time = nullptr);
    // Merges the members of `fields` into the first record with the id.
    bool update_task(long long task_id, const Json& fields);
    // Removes every record with the id and saves, also when none had it.
    void delete_task(long long task_id);
    // The same for every id of a selection, with one save.
    void delete_tasks(const std::vector<long long>& task_ids);

    int archive_tasks(const std::vector<long long>& task_ids);
    int restore_tasks(const std::vector<long long>& task_ids);
    int delete_archived(const std::vector<long long>& task_ids);
    std::vector<Json> archived_tasks() const;

    // Active tasks on the date, in list order. Throws std::invalid_argument
    // for a text that is not a "%Y-%m-%d" date. A record it cannot read (no
    // task_type or date, a broken rule) is left out and noted in crash.log
    // once per change. The list stays valid until the next change.
    const std::vector<Json>& get_tasks_by_date(const QString& date_str);
    // Active tasks with a text date, by date; the others are left out.
    std::vector<Json> get_all_sorted() const;

private:
    // How one record answers "does it fall on this date", read from the
    // record once per change instead of once per date asked.
    struct Matcher {
        bool archived = false;
        std::optional<QString> once_date; // one-time task: its date text, when it is a text
        std::optional<QDate> once_day;    // that text's date, when it is written "YYYY-MM-DD"
        std::optional<RepeatRule> rule;   // repeating task
        bool unreadable = false;          // the record cannot be read: it falls on no date
    };

    void load();
    void changed();
    // Saves the list; on failure puts `before` back and rethrows.
    void save_change(Json before);
    Json* find_task(long long task_id);
    const std::vector<Matcher>& matchers();

    LocalClock clock_;
    RecordListFile file_;
    Json tasks_ = Json::array();
    // The file's bytes the list was read from, kept while the list still says
    // exactly that: a reload of an unchanged file then skips the parse.
    std::optional<QByteArray> loaded_bytes_;
    std::map<QString, std::vector<Json>> cache_;
    std::optional<std::vector<Matcher>> matchers_;
};

} // namespace brindle
