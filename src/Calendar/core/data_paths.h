#pragma once
// The data folder CData beside the executable and the paths of the files the
// program keeps in it. DATA_DIR is fixed once at start-up; tests point it at a
// temporary folder through set_data_dir_override.
#include <QString>

namespace brindle {

// exe folder + "/CData", created with missing parents; throws std::runtime_error
// when it cannot be created.
QString get_data_dir();

// The data folder of this run (get_data_dir on first use, unless overridden).
QString DATA_DIR();
void set_data_dir_override(const QString& path);  // empty: back to get_data_dir
QString data_file(const QString& name);

inline QString TASKS_FILE() { return data_file(QStringLiteral("tasks.json")); }
inline QString REMINDERS_FILE() { return data_file(QStringLiteral("reminders.json")); }
inline QString CONFIG_FILE() { return data_file(QStringLiteral("config.json")); }
inline QString WINDOW_CONFIG_FILE() { return data_file(QStringLiteral("window_config.json")); }
inline QString CUSTOM_FESTIVALS_FILE() { return data_file(QStringLiteral("custom_festivals.json")); }
inline QString HOLIDAYS_FILE() { return data_file(QStringLiteral("holidays.json")); }
inline QString NOTEPAD_FILE() { return data_file(QStringLiteral("notepad.json")); }
inline QString CLOUD_GUARD_FILE() { return data_file(QStringLiteral("cloud_rate_limit.json")); }
inline QString FILE_SEARCH_SETTINGS_FILE() { return data_file(QStringLiteral("file_search_settings.json")); }
inline QString FILE_MANAGE_SETTINGS_FILE() { return data_file(QStringLiteral("file_manage_settings.json")); }
inline QString FILE_INDEX_DIR() { return data_file(QStringLiteral("fsidx")); }

} // namespace brindle
