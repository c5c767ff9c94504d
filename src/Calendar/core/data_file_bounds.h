#pragma once
// How large each kind of data file may grow before it counts as unreadable.
// Each bound lies far above what real use writes, and low enough that reading
// and parsing a file at the bound on the GUI thread stays quick. A file past
// its bound is not read at all: it is kept aside before the first write like
// any other unreadable file, and the store starts from its default.
#include <QtGlobal>

namespace brindle {

// tasks.json, reminders.json, custom_festivals.json: a record takes about
// 250 bytes as written, so this holds some thirty thousand of them.
constexpr qint64 kRecordFileMaxBytes = 8 << 20;
// Every other JSON data file (holidays, holiday settings, the rate limiter's
// state, the timetable, page settings): none is written past some kilobytes.
constexpr qint64 kDataFileMaxBytes = 4 << 20;
// config.json, window_config.json, cloud_config.json.
constexpr qint64 kSettingsFileMaxBytes = 4 << 20;
// Key and token files hold one short text.
constexpr qint64 kKeyFileMaxBytes = 64 << 10;
// notepad.json: the user's notes, encrypted whole.
constexpr qint64 kNotepadFileMaxBytes = 64 << 20;

} // namespace brindle
