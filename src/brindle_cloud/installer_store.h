#pragma once
// The installers kept in the updates folder (auto_update_dir()): finding the
// best one left from an earlier run, and starting one. The folder holds
// "installer-v<V>.exe" (checks passed), "<that>.part" (in progress or broken
// off) and "<that>.part.bad" (rejected); nothing here deletes any of them.
#include <QString>

namespace brindle::cloud {

// "installer-v<ver>.exe"; `ver` is a version text of digits and dots, or "new".
QString installer_file_name(const QString& ver);
// The version in a file name that ends with "installer-v<digits and dots>.exe"
// (letter case significant, any prefix); empty text when it does not.
QString installer_version_of(const QString& file_name);

// With `ver`: the installer of exactly that version when it exists (empty for
// a `ver` that is not digits and dots). Without: the highest installer newer
// than APP_VERSION, the first listed among equals. Empty text when none, and
// on any failure.
QString downloaded_update(const QString& ver = {});

// Starts the installer (an existing file ending in ".exe") as a detached
// process with no arguments, never through a shell. Waits for nothing.
bool install_downloaded_update(const QString& path);

} // namespace brindle::cloud
