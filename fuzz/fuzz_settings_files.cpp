// The JSON files the pages read from the data folder, as a user's disk may
// hold them: the first byte picks the file, the rest is its content. Each
// store reads the file and its callers' getters read what it made of it;
// no store may fail on any content (a file it cannot use gives defaults and
// is set aside before the first write).
#include "Calendar/core/config.h"
#include "Calendar/core/custom_festival_manager.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/task_manager.h"
#include "Calendar/core/window_config.h"
#include "Calendar/filesearch/search_settings.h"
#include "holiday_sources/holiday_settings_file.h"
#include "market/market_page_files.h"
#include "schedule_mode/schedule_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>

namespace {

constexpr std::array<const char*, 10> kFiles = {
    "config.json",           "window_config.json",   "file_search_settings.json",
    "holiday_settings.json", "market_settings.json", "market_watchlist.json",
    "schedule.json",         "tasks.json",           "reminders.json",
    "custom_festivals.json"};

const QDateTime kNow(QDate(2026, 2, 16), QTime(9, 30));

void read_file(std::size_t which, const QString& dir, const QString& path)
{
    using namespace brindle;
    switch (which) {
    case 0: {
        Config config;
        config.get_skin_names();
        config.get_current_skin();
        for (const auto& item : Config::default_table().items())
            config.get(item.key());
        break;
    }
    case 1: {
        WindowConfig config;
        config.get_geometry();
        config.get_splitter_state();
        config.get_file_search_manual_cols();
        break;
    }
    case 2:
        _load_search_settings(path);
        break;
    case 3:
        holiday_sources::load_settings();
        break;
    case 4: {
        const Json settings = MarketPageFiles(dir).load_settings();
        market_interval_seconds(settings);
        for (int column = 0; column < 12; ++column)
            market_column_visible(settings, column);
        break;
    }
    case 5:
        MarketPageFiles(dir).load_watch();
        break;
    case 6:
        schedule_mode::ScheduleStore(path).load();
        break;
    case 7: {
        TaskManager tasks([] { return kNow; });
        for (const char* date : {"2026-02-16", "2028-02-29", "2027-01-31", "2030-12-31"})
            tasks.get_tasks_by_date(date);
        break;
    }
    case 8:
        ReminderManager().get_active_reminders_for_datetime(kNow);
        break;
    default:
        CustomFestivalManager().get_festivals_for_year(2026);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    static QTemporaryDir root;
    if (size == 0)
        return 0;
    // A fresh folder per input: a file set aside by one input is not read by the next.
    const QString dir = root.filePath("d");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    brindle::set_data_dir_override(dir);
    brindle::holiday_sources::set_data_dir(dir);
    const std::size_t which = data[0] % kFiles.size();
    const QString path = dir + "/" + kFiles[which];
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    file.write(reinterpret_cast<const char*>(data) + 1, static_cast<qint64>(size - 1));
    file.close();
    read_file(which, dir, path);
    return 0;
}
