#pragma once
// Whole-file replacement that never leaves a torn file: the bytes go to a
// uniquely named temporary file in the same folder, are flushed to disk and
// renamed over the target.
#include <QByteArray>
#include <QString>

namespace brindle {

// Throws std::runtime_error with the system's reason when any step fails.
// `mode` applies from creation on, so 0600 files are never readable by others.
void write_file_atomic(const QString& path, const QByteArray& bytes, int mode = 0644);

// Reads the whole file; nullopt-like empty result with ok=false on failure.
QByteArray read_file_bytes(const QString& path, bool* ok = nullptr);

} // namespace brindle
