#include "holiday_sources/holiday_settings_file.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/set_aside_listener.h"
#include "Calendar/core/unreadable_file_guard.h"
#include "holiday_sources/holiday_choices.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>
#include <optional>

namespace brindle::holiday_sources {
namespace {

std::mutex& dir_lock()
{
    static std::mutex lock;
    return lock;
}

QString& dir_override()
{
    static QString dir;
    return dir;
}

// Serialises every load-change-save and save of the process.
std::recursive_mutex& save_lock()
{
    static std::recursive_mutex lock;
    return lock;
}

// What a refresh booked while the file could not be read: it stands in for
// the file until a setting is changed, and goes into the file with it.
struct HeldBooking {
    QString path;
    SettingsRecord record;
};

std::optional<HeldBooking>& held_booking()
{
    static std::optional<HeldBooking> held;
    return held;
}

bool valid_choice(const Json& value, const QStringList& keys)
{
    return value.is_string() && keys.contains(QString::fromStdString(value.get<std::string>()));
}

// Keeps a file that exists but cannot hold the settings (it does not parse,
// is not an object, or is past its bound) as a copy before it is replaced;
// false when that copy failed, and the file must stay.
bool keep_unreadable_copy(const QString& path)
{
    return set_aside_before_replacing(path, kDataFileMaxBytes, holds_json_object);
}

} // namespace

const SettingsRecord& default_settings()
{
    static const SettingsRecord defaults = [] {
        SettingsRecord d = Json::object();
        d["auto"] = "monthly";
        d["source"] = "auto";
        d["last_month"] = "";
        d["last_week"] = "";
        d["last_update"] = "";
        d["last_source"] = "";
        d["last_result"] = "尚未更新";
        return d;
    }();
    return defaults;
}

void set_data_dir(const QString& path)
{
    std::lock_guard<std::mutex> guard(dir_lock());
    dir_override() = path;
}

QString data_dir()
{
    {
        std::lock_guard<std::mutex> guard(dir_lock());
        if (!dir_override().isEmpty())
            return dir_override();
    }
    try {
        return brindle::data_dir();
    } catch (...) {
        _log_exc(QStringLiteral("data_dir"));
        return QDir(QDir::currentPath()).filePath(QStringLiteral("CData"));
    }
}

QString settings_file()
{
    return QDir(data_dir()).filePath(QString::fromLatin1(SETTINGS_FILE_NAME));
}

namespace {

// The stored record over the defaults, and whether a file is there that
// cannot hold it (told to the user once; it stays as it is).
SettingsRecord load_record(bool* unusable)
{
    SettingsRecord record = default_settings();
    const QString path = settings_file();
    const JsonLoadResult loaded = load_json_ex(path, Json());
    const bool usable = loaded.status == JsonLoadStatus::Ok && loaded.value.is_object();
    *unusable = !usable && loaded.status != JsonLoadStatus::Missing && QFileInfo(path).isFile();
    if (*unusable)
        notify_found_unreadable(path);
    const std::optional<HeldBooking>& held = held_booking();
    const Json& stored = usable ? loaded.value : (*unusable && held && held->path == path ? held->record : Json());
    for (auto it = stored.begin(); stored.is_object() && it != stored.end(); ++it) {
        if (record.contains(it.key()))
            record[it.key()] = it.value();
    }
    if (!valid_choice(record["auto"], auto_mode_keys()))
        record["auto"] = "monthly";
    if (!valid_choice(record["source"], source_keys()))
        record["source"] = "auto";
    return record;
}

} // namespace

SettingsRecord load_settings()
{
    std::lock_guard<std::recursive_mutex> guard(save_lock());
    bool unusable = false;
    return load_record(&unusable);
}

bool save_settings(const SettingsRecord& cfg)
{
    std::lock_guard<std::recursive_mutex> guard(save_lock());
    try {
        if (!QDir().mkpath(data_dir()))
            return false;
        const QString path = settings_file();
        if (!keep_unreadable_copy(path))
            return false;
        write_file_atomic(path, QByteArray::fromStdString(dump_json(cfg.is_null() ? Json::object() : cfg)));
        held_booking().reset();
        return true;
    } catch (...) {
        _log_exc(QStringLiteral("save_settings"));
        return false;
    }
}

bool update_settings(const std::function<void(SettingsRecord&)>& change)
{
    std::lock_guard<std::recursive_mutex> guard(save_lock());
    SettingsRecord record = load_settings();
    if (change)
        change(record);
    return save_settings(record);
}

bool book_settings(const std::function<void(SettingsRecord&)>& change)
{
    std::lock_guard<std::recursive_mutex> guard(save_lock());
    bool unusable = false;
    SettingsRecord record = load_record(&unusable);
    if (change)
        change(record);
    if (!unusable)
        return save_settings(record);
    held_booking() = HeldBooking{settings_file(), std::move(record)};
    return true;
}

} // namespace brindle::holiday_sources
