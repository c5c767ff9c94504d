#pragma once
// A store whose file exists but cannot be read starts from its default; before
// the first write would replace that file, a copy is kept aside as
// "<name>.corrupt-YYYYmmdd-HHMMSS" and a note goes to crash.log.
#include "Calendar/core/json_io.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace brindle {

class UnreadableFileGuard {
public:
    // After each load; an unreadable file is also handed to the found-unreadable
    // listener, so the user hears of it before any change sets it aside.
    void remember(const QString& path, JsonLoadStatus status);
    // Call before every write of the file; copies it aside once. Throws
    // FileWriteError when the copy cannot be made: the file is then never
    // replaced, and the next write tries the copy again.
    void before_write(const QString& path);
    bool pending() const { return pending_; }

private:
    bool pending_ = false;
};

// Before a key or token file is replaced: when something is there that
// `readable` does not accept (or that cannot be read within `max_bytes`), it
// is copied aside first. False when that copy failed: the file must then stay
// as it is, since what was encrypted under it could not be opened again.
bool set_aside_before_replacing(const QString& path, qint64 max_bytes,
                                const std::function<bool(const QByteArray&)>& readable);

// Copies the file aside and returns the copy's path (empty on failure, with
// the system's error number in `error` when given).
QString set_aside_unreadable(const QString& path, int* error = nullptr);

// The copy itself, byte for byte, as "<name>.corrupt-YYYYmmdd-HHMMSS": no
// crash.log line and no notice, for callers that tell the user themselves.
QString keep_copy_aside(const QString& path, int* error = nullptr);

} // namespace brindle
