#pragma once
// One running copy per user and instance suffix. A second start finds the lock
// file taken, asks the running copy to show its window and exits. The lock is
// an exclusive flock held for the life of the process (the kernel drops it when
// the process ends, however it ends), so a crashed run never blocks the next.
#include <QString>

namespace brindle {

// BRINDLECAL_INSTANCE_SUFFIX without surrounding blanks; "" when unset.
QString _instance_suffix();
// "BrindleCalendar-Unique-Instance-v1" + suffix: names both the lock and the
// activation server.
QString _single_instance_key();

// The folder holding the lock file and the server socket: the user's private
// runtime folder (XDG_RUNTIME_DIR, else Qt's per-user fallback).
QString _instance_runtime_dir();
QString _single_instance_lock_path(const QString& key);
QString _activation_server_name(const QString& key);

// True when another process holds the lock of `key`, or when the lock file
// cannot be opened; false once this process holds it (kept until exit).
bool _single_instance_already_running(const QString& key);

// Best effort: connects to the running copy (800 ms), writes "SHOW" (800 ms)
// and disconnects. Never fails; the caller exits afterwards in any case.
void _activate_existing_instance(const QString& key);

} // namespace brindle
