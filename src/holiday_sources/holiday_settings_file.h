#pragma once
// holiday_settings.json: the holiday update cadence, the chosen source and
// the outcome of the last update, one JSON object of seven keys. Reading
// never fails (defaults stand in for whatever cannot be used); every write
// replaces the file whole and is serialised within the process, so the
// settings dialog and a refresh worker never interleave their saves. A file
// that exists but cannot hold the settings is told to the user when it is
// read, and stays as it is until a setting is changed: only then is it kept
// aside and replaced.
#include "Calendar/core/json_io.h"

#include <QString>
#include <functional>

namespace brindle::holiday_sources {

// One settings record, the JSON object as stored (values unconverted).
using SettingsRecord = Json;

inline constexpr const char* SETTINGS_FILE_NAME = "holiday_settings.json";

// The seven keys with their defaults, in file order.
const SettingsRecord& default_settings();

// Redirects the folder of the settings file (used as given, not created).
// Until called, the program's data folder is used.
void set_data_dir(const QString& path);
QString data_dir();
QString settings_file();

// The stored record over the defaults: only the seven keys are taken, an
// unknown cadence becomes "monthly" and an unknown source "auto".
SettingsRecord load_settings();

// Creates the folder and replaces the file; false on any failure.
bool save_settings(const SettingsRecord& cfg);

// Loads, lets `change` edit the record, and saves, with no other save of the
// process in between. False when the save failed. For the user's changes.
bool update_settings(const std::function<void(SettingsRecord&)>& change);

// As update_settings, for what a refresh books: while the file cannot be
// read, the booked record stands in for it in memory (load_settings returns
// it) and goes into the file with the next update_settings.
bool book_settings(const std::function<void(SettingsRecord&)>& change);

} // namespace brindle::holiday_sources
