#pragma once
// One WAL checkpoint on a database file through a short-lived connection of
// its own, callable from any thread. True when the checkpoint ran and was not
// blocked; every failure is false. Never creates the file.
#include <QString>

namespace brindle {

bool _sqlite_checkpoint_truncate(const QString& db_path, bool truncate = true, double timeout = 5.0);

} // namespace brindle
