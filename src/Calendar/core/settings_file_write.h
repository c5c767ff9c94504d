#pragma once
// Writing the settings files (config.json, window_config.json). A write never
// goes past kSettingsFileMaxBytes, and an unreadable file is kept aside
// first. Most settings are written by the program itself (after a migration,
// on exit, when a column is moved) where no caller tells the user anything;
// so a write that fails because a folder stands where the file belongs is
// handed to the listener, which tells the user once.
#include "Calendar/core/json_io.h"
#include "Calendar/core/unreadable_file_guard.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace brindle {

// Writes `data` as the settings file at `path`; throws what save_json throws
// (FileWriteError, FileTooLargeError) after telling the listener about a
// folder in the file's place.
void save_settings_json(const QString& path, UnreadableFileGuard& guard, const Json& data);

// Called on the writing thread with the settings file a folder stands in
// for; empty removes it.
using BlockedSettingsListener = std::function<void(const QString& path)>;
void set_blocked_settings_listener(BlockedSettingsListener listener);

// Hands each of `paths` that a folder stands in for to the listener. At
// start: some settings are written only while the program closes, too late
// to tell anyone.
void check_settings_files_writable(const QStringList& paths);

// Whether a folder was found in this file's place in this run (the listener
// heard of it), so that callers need not tell it again.
bool settings_file_known_blocked(const QString& path);

} // namespace brindle
