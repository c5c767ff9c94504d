#include "Calendar/core/task_manager.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/date_text.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/record_ids.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace brindle {
namespace {

bool is_archived(const Json& task)
{
    const auto it = task.find("archived");
    return it != task.end() && json_truthy(*it);
}

const Json& required(const Json& task, const char* key)
{
    const auto it = task.find(key);
    if (it == task.end())
        throw std::invalid_argument(std::string("task record without ") + key);
    return *it;
}

// A date member as the repeat rule reads it: null or missing is "no date".
QString optional_date_text(const Json& task, const char* key)
{
    const auto it = task.find(key);
    if (it == task.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw std::invalid_argument(std::string("task ") + key + " is not a text");
    return QString::fromStdString(it->get<std::string>());
}

std::set<long long> id_set(const std::vector<long long>& ids)
{
    return {ids.begin(), ids.end()};
}

bool id_in(const Json& task, const std::set<long long>& ids)
{
    const auto id = record_id(task);
    return id && ids.count(*id) > 0;
}

} // namespace

TaskManager::TaskManager(LocalClock clock) : clock_(std::move(clock)), file_(tasks_file(), kTaskFileMaxBytes)
{
    load();
}

void TaskManager::load()
{
    // The bytes the list is parsed from, read once: a second read would
    // double the peak for a large file.
    tasks_ = file_.load(&loaded_bytes_);
    changed();
    ensure_record_ids(tasks_, QStringLiteral("tasks.json"));
}

void TaskManager::changed()
{
    cache_.clear();
    matchers_.reset();
}

void TaskManager::save()
{
    // The list already holds the change, so the memo is stale even if the write fails.
    changed();
    loaded_bytes_.reset();
    file_.save(tasks_);
}

void TaskManager::save_change(Json before)
{
    try {
        save();
    } catch (...) {
        tasks_ = std::move(before);
        changed();
        throw;
    }
}

void TaskManager::reload()
{
    const auto bytes = file_.read_bytes();
    if (bytes && loaded_bytes_ && *bytes == *loaded_bytes_) {
        // The file still holds what the list was read from: the records and
        // their parsed rules stay, only the per-date memo goes.
        cache_.clear();
        return;
    }
    load();
}

Json* TaskManager::find_task(long long task_id)
{
    for (Json& task : tasks_) {
        if (record_id(task) == task_id)
            return &task;
    }
    return nullptr;
}

Json TaskManager::add_task(const QString& name, const QString& date_str, const QString& task_type,
                           const QString& repeat_type, const Json& repeat_value, const Json& end_date,
                           const Json& remind_time)
{
    Json task = Json::object();
    task["id"] = next_record_id(tasks_);
    task["name"] = name.toStdString();
    task["date"] = date_str.toStdString();
    task["task_type"] = task_type.toStdString();
    task["repeat_type"] = repeat_type.toStdString();
    task["repeat_value"] = repeat_value;
    task["end_date"] = end_date;
    task["remind_time"] = remind_time;
    task["created"] = format_ymd_hms(clock_()).toStdString();
    Json before = tasks_;
    tasks_.push_back(task);
    save_change(std::move(before));
    return task;
}

bool TaskManager::update_task(long long task_id, const Json& fields)
{
    Json* task = find_task(task_id);
    if (!task)
        return false;
    Json before = tasks_;
    for (auto it = fields.begin(); it != fields.end(); ++it)
        (*task)[it.key()] = it.value();
    save_change(std::move(before));
    return true;
}

void TaskManager::delete_task(long long task_id)
{
    delete_tasks({task_id});
}

void TaskManager::delete_tasks(const std::vector<long long>& task_ids)
{
    Json kept = records_without_ids(tasks_, task_ids);
    std::swap(tasks_, kept);
    save_change(std::move(kept));
}

int TaskManager::archive_tasks(const std::vector<long long>& task_ids)
{
    const auto ids = id_set(task_ids);
    const std::string now = format_ymd_hms(clock_()).toStdString();
    Json before = tasks_;
    int count = 0;
    for (Json& task : tasks_) {
        if (id_in(task, ids) && !is_archived(task)) {
            task["archived"] = true;
            task["archived_at"] = now;
            ++count;
        }
    }
    if (count > 0)
        save_change(std::move(before));
    return count;
}

int TaskManager::restore_tasks(const std::vector<long long>& task_ids)
{
    const auto ids = id_set(task_ids);
    Json before = tasks_;
    int count = 0;
    for (Json& task : tasks_) {
        if (id_in(task, ids) && is_archived(task)) {
            task.erase("archived");
            task.erase("archived_at");
            ++count;
        }
    }
    if (count > 0)
        save_change(std::move(before));
    return count;
}

int TaskManager::delete_archived(const std::vector<long long>& task_ids)
{
    const auto ids = id_set(task_ids);
    Json kept = Json::array();
    int removed = 0;
    for (const Json& task : tasks_) {
        if (id_in(task, ids) && is_archived(task))
            ++removed;
        else
            kept.push_back(task);
    }
    if (removed == 0)
        return 0;
    std::swap(tasks_, kept);
    save_change(std::move(kept));
    return removed;
}

std::vector<Json> TaskManager::archived_tasks() const
{
    std::vector<Json> result;
    for (const Json& task : tasks_) {
        if (is_archived(task))
            result.push_back(task);
    }
    return result;
}

const std::vector<TaskManager::Matcher>& TaskManager::matchers()
{
    if (matchers_)
        return *matchers_;
    std::vector<Matcher> built;
    built.reserve(tasks_.size());
    for (const Json& task : tasks_) {
        Matcher& m = built.emplace_back();
        m.archived = is_archived(task);
        if (m.archived)
            continue;
        try {
            const Json& type = required(task, "task_type");
            const Json& date = required(task, "date");
            if (type == "once") {
                if (date.is_string()) {
                    m.once_date = QString::fromStdString(date.get<std::string>());
                    const auto day = parse_ymd(*m.once_date);
                    if (day && format_ymd(*day) == *m.once_date)
                        m.once_day = day;
                }
                continue;
            }
            const auto repeat_type = task.contains("repeat_type")
                ? json_member_text(task, "repeat_type").value_or(QString())
                : QStringLiteral("none");
            m.rule.emplace(optional_date_text(task, "date"), repeat_type, task.value("repeat_value", Json()),
                           optional_date_text(task, "end_date"));
        } catch (const std::invalid_argument& e) {
            // Logged once per change; the record is then left out of every date.
            m.unreadable = true;
            _log_note(QStringLiteral("tasks.json: skipped unreadable task %1: %2")
                          .arg(QString::fromStdString(task.value("id", Json()).dump()), QString::fromUtf8(e.what())));
        }
    }
    matchers_ = std::move(built);
    return *matchers_;
}

const std::vector<Json>& TaskManager::get_tasks_by_date(const QString& date_str)
{
    if (const auto hit = cache_.find(date_str); hit != cache_.end())
        return hit->second;
    const auto day = parse_ymd(date_str);
    if (!day)
        throw std::invalid_argument("not a date: " + date_str.toStdString());
    const bool padded = format_ymd(*day) == date_str;
    const std::vector<Matcher>& all = matchers();
    std::vector<Json> found;
    for (size_t i = 0; i < all.size(); ++i) {
        const Matcher& m = all[i];
        if (m.archived || m.unreadable)
            continue;
        // Two padded texts are equal exactly when their dates are: compare the dates.
        const bool falls =
            m.rule ? m.rule->contains(*day, date_str, padded) : (padded ? m.once_day == *day : m.once_date == date_str);
        if (falls)
            found.push_back(tasks_[i]);
    }
    return cache_.emplace(date_str, std::move(found)).first->second;
}

std::vector<Json> TaskManager::get_all_sorted() const
{
    std::vector<Json> active;
    for (const Json& task : tasks_) {
        const auto date = task.find("date");
        if (is_archived(task) || date == task.end() || !date->is_string())
            continue;
        active.push_back(task);
    }
    std::stable_sort(active.begin(), active.end(), [](const Json& a, const Json& b) {
        return a["date"].get_ref<const std::string&>() < b["date"].get_ref<const std::string&>();
    });
    return active;
}

} // namespace brindle
