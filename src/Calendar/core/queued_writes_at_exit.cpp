#include "Calendar/core/queued_writes_at_exit.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/deferred_writes.h"
#include "Calendar/core/exit_deadline.h"

#include <QString>

#include <algorithm>

namespace brindle {
namespace {

// Left before the deadline for the crash.log line and the end itself.
constexpr int kEndMarginMs = 100;

} // namespace

bool wait_for_queued_writes_at_exit(int bound_ms)
{
    const int left = exit_deadline_left_ms();
    const int wait_ms = left < 0 ? bound_ms : std::clamp(left - kEndMarginMs, 0, bound_ms);
    if (wait_for_all_queued_writes(wait_ms))
        return true;
    QStringList files = files_in_line();
    files.removeDuplicates();
    _log_note(QStringLiteral("exit: the line of writes was not done after %1 ms; not finished: %2")
                  .arg(wait_ms)
                  .arg(files.isEmpty() ? QStringLiteral("(their listeners)") : files.join(QStringLiteral(", "))));
    return false;
}

} // namespace brindle
