#pragma once
// The data folder CData beside the executable and the paths of the files the
// program keeps in it. data_dir() is fixed once at start-up; tests point it at a
// temporary folder through set_data_dir_override.
#include <QString>

namespace brindle {

// exe folder + "/CData", created with missing parents; throws std::runtime_error
// when it cannot be created.
QString get_data_dir();

// The data folder of this run (get_data_dir on first use, unless overridden).
QString data_dir();
void set_data_dir_override(const QString& path); // empty: back to get_data_dir
QString data_file(const QString& name);

inline QString tasks_file()
{
    return data_file(QStringLiteral("tasks.json"));
}
inline QString reminders_file()
{
    return data_file(QStringLiteral("reminders.json"));
}
inline QString config_file()
{
    return data_file(QStringLiteral("config.json"));
}
inline QString window_config_file()
{
    return data_file(QStringLiteral("window_config.json"));
}
inline QString custom_festivals_file()
{
    return data_file(QStringLiteral("custom_festivals.json"));
}
inline QString holidays_file()
{
    return data_file(QStringLiteral("holidays.json"));
}
inline QString notepad_file()
{
    return data_file(QStringLiteral("notepad.json"));
}
inline QString cloud_guard_file()
{
    return data_file(QStringLiteral("cloud_rate_limit.json"));
}
inline QString file_search_settings_file()
{
    return data_file(QStringLiteral("file_search_settings.json"));
}
inline QString file_manage_settings_file()
{
    return data_file(QStringLiteral("file_manage_settings.json"));
}
inline QString file_index_dir()
{
    return data_file(QStringLiteral("fsidx"));
}

} // namespace brindle
