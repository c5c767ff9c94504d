#pragma once
// The status-bar clock: about once a second the status label shows the time
// of day. Each tick queues the next one under one deferral key, so at most
// one tick is ever pending.
#include "Calendar/core/local_clock.h"

#include <QString>

#include <functional>

class QLabel;

namespace brindle {

class StatusClock {
public:
    using Defer = std::function<void(double ms, std::function<void()> fn, const QString& key)>;

    StatusClock(Defer defer, std::function<QLabel*()> status_label, LocalClock clock = system_local_now);

    // Re-arms first, then writes the label; a failed write is logged under
    // "update_clock" and the clock goes on.
    void update_clock();

    static QString clock_text(const QDateTime& now);

private:
    Defer defer_;
    std::function<QLabel*()> status_label_;
    LocalClock clock_;
};

} // namespace brindle
