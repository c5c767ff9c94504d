#pragma once
// A store whose file exists but cannot be read starts from its default; before
// the first write would replace that file, a copy is kept aside as
// "<name>.corrupt-YYYYmmdd-HHMMSS" and a note goes to crash.log.
#include "Calendar/core/json_io.h"

#include <QString>

namespace brindle {

class UnreadableFileGuard {
public:
    void remember(const QString& path, JsonLoadStatus status);
    // Call before every write of the file; copies it aside once.
    void before_write(const QString& path);
    bool pending() const { return pending_; }

private:
    bool pending_ = false;
};

// Copies the file aside and returns the copy's path (empty on failure).
QString set_aside_unreadable(const QString& path);

} // namespace brindle
