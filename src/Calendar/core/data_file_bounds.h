#pragma once
// How large each kind of data file may grow. The reader takes a file up to
// its bound and no further; every writer of the program refuses, before it
// writes, to go past the same bound (FileTooLargeError), so whatever the
// program writes it reads back. A file past its bound (put there from
// outside) is not read at all: it is kept aside before the first write like
// any other unreadable file, and the store starts from its default.
//
// Each bound lies far above what real use writes. Bounds are never lowered:
// a file an earlier version wrote within its bound must still be read.
#include <QString>
#include <QtGlobal>

namespace brindle {

// tasks.json: a task takes about 280 bytes as written, so this holds some
// 59,000 of them; 33,000 (years of a busy calendar) are 9.3 MB. The bound is
// where a file at it still opens the window well within 2 s and under 200 MB
// (bench_record_bounds): the store keeps every record and the file's bytes.
constexpr qint64 kTaskFileMaxBytes = 16 << 20;
// reminders.json: about 345 bytes a reminder as written, some 24,000 of
// them. The main window lists and sizes every reminder; a file near the
// bound opens it in about 0.9 s (bench_record_bounds).
constexpr qint64 kReminderFileMaxBytes = 8 << 20;
// custom_festivals.json: about 150 bytes a festival.
constexpr qint64 kFestivalFileMaxBytes = 8 << 20;
// Every other JSON data file (holidays, holiday settings, the rate limiter's
// state, the timetable, page settings): none is written past some kilobytes.
constexpr qint64 kDataFileMaxBytes = 4 << 20;
// config.json, window_config.json, cloud_config.json.
constexpr qint64 kSettingsFileMaxBytes = 4 << 20;
// Key and token files hold one short text.
constexpr qint64 kKeyFileMaxBytes = 64 << 10;
// notepad.json: the user's notes, encrypted whole.
constexpr qint64 kNotepadFileMaxBytes = 64 << 20;

// The bound of a file of the data folder, by its name (the bound of the
// other data files for a name not listed above).
inline qint64 data_file_max_bytes(const QString& file_name)
{
    if (file_name == QLatin1String("tasks.json"))
        return kTaskFileMaxBytes;
    if (file_name == QLatin1String("reminders.json"))
        return kReminderFileMaxBytes;
    if (file_name == QLatin1String("custom_festivals.json"))
        return kFestivalFileMaxBytes;
    if (file_name == QLatin1String("notepad.json"))
        return kNotepadFileMaxBytes;
    if (file_name.endsWith(QLatin1String("config.json")))
        return kSettingsFileMaxBytes;
    return kDataFileMaxBytes;
}

} // namespace brindle
