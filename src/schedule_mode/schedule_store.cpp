#include "schedule_mode/schedule_store.h"

#include <QDir>
#include <QFileInfo>
#include <memory>
#include <stdexcept>

namespace brindle::schedule_mode {

ScheduleStore::ScheduleStore(QString path) : path_(std::move(path)) { }

ScheduleStore& ScheduleStore::for_path(const QString& path)
{
    static std::mutex registry_mutex;
    static std::map<QString, std::unique_ptr<ScheduleStore>> stores;
    const QString key = QFileInfo(path).absoluteFilePath();
    std::lock_guard lock(registry_mutex);
    auto& slot = stores[key];
    if (!slot)
        slot = std::make_unique<ScheduleStore>(key);
    return *slot;
}

ScheduleConfig ScheduleStore::read_file_locked()
{
    JsonLoadResult loaded = load_json_ex(path_, Json());
    ScheduleConfig cfg = default_config();
    if (loaded.status == JsonLoadStatus::Ok) {
        try {
            cfg = _normalize(loaded.value);
        } catch (const std::exception&) {
            loaded.status = JsonLoadStatus::Unreadable;
        }
    }
    unreadable_.remember(path_, loaded.status);
    return cfg;
}

ScheduleConfig ScheduleStore::load()
{
    std::lock_guard lock(mutex_);
    current_ = read_file_locked();
    return *current_;
}

ScheduleConfig& ScheduleStore::current_locked()
{
    if (!current_)
        current_ = read_file_locked();
    return *current_;
}

void ScheduleStore::write_locked(ScheduleConfig normalized)
{
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error("cannot create folder " + folder.toStdString());
    unreadable_.before_write(path_);
    save_json(path_, normalized);
    current_ = std::move(normalized);
}

QString ScheduleStore::save(const ScheduleConfig& cfg)
{
    ScheduleConfig normalized = _normalize(cfg);
    std::lock_guard lock(mutex_);
    write_locked(std::move(normalized));
    return path_;
}

QString ScheduleStore::update(const std::function<void(ScheduleConfig&)>& edit)
{
    std::lock_guard lock(mutex_);
    ScheduleConfig changed = current_locked();
    edit(changed);
    write_locked(_normalize(changed));
    return path_;
}

bool ScheduleStore::update_progress(int row, const Json& course_dir, const Json& file, const Json& pos,
                                    const std::optional<Json>& start_file)
{
    std::lock_guard lock(mutex_);
    ScheduleConfig changed = current_locked();
    Json& rows = changed["rows"];
    if (row < 0 || row >= static_cast<int>(rows.size()) || rows[row]["course_dir"] != course_dir)
        return false;
    rows[row]["progress"] = Json{{"file", file}, {"pos", pos}};
    if (start_file)
        rows[row]["start_file"] = *start_file;
    write_locked(std::move(changed));
    return true;
}

ScheduleConfig ScheduleStore::snapshot()
{
    std::lock_guard lock(mutex_);
    return current_locked();
}

ScheduleConfig load_config()
{
    return ScheduleStore::for_path(config_path()).load();
}

QString save_config(const ScheduleConfig& cfg)
{
    return ScheduleStore::for_path(config_path()).save(cfg);
}

} // namespace brindle::schedule_mode
