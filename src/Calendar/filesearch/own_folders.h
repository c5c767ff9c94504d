#pragma once
// The program's own folders (data and index folders) are always excluded
// from the index, the watcher and the results on top of the user's list:
// its own index writes would otherwise feed back as changes forever.
#include <QString>
#include <QStringList>

namespace brindle {

// The cached own-folder list (built once per data folder; any thread).
QStringList _fs_self_dirs();
// The user's exclusions followed by the own folders, normalised; an own
// folder the user listed keeps the user's spelling and place.
QStringList _fs_excluded_all(const QStringList& user_excluded);
// Whether `path` lies at or under an own folder; safe from any thread.
bool _fs_is_self_path(const QString& path);
// The key of the drive a root lies on: "D:" (Windows form; "C:" without a
// drive, "\:" for a network share) or the mount point (host form; "/"
// when none is known).
QString _fs_drive_of(const QString& root);

} // namespace brindle
