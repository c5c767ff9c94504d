#include "search/retired_monitors.h"

#include <QThread>

#include <chrono>

namespace brindle {

void RetiredMonitors::track(QThread* monitor)
{
    {
        std::lock_guard guard(lock_);
        running_.insert(monitor);
    }
    // On the monitor's own thread as its run ends, before its object can go.
    const std::weak_ptr<RetiredMonitors> self = weak_from_this();
    QObject::connect(
        monitor, &QThread::finished, monitor,
        [self, monitor] {
            if (const std::shared_ptr<RetiredMonitors> alive = self.lock())
                alive->ended(monitor);
        },
        Qt::DirectConnection);
}

void RetiredMonitors::retire(const QThread* monitor)
{
    std::lock_guard guard(lock_);
    if (running_.contains(monitor))
        retired_.insert(monitor);
}

void RetiredMonitors::ended(const QThread* monitor)
{
    {
        std::lock_guard guard(lock_);
        running_.remove(monitor);
        retired_.remove(monitor);
    }
    changed_.notify_all();
}

bool RetiredMonitors::wait_retired(const std::function<bool()>& stop) const
{
    std::unique_lock lock(lock_);
    while (!retired_.isEmpty()) {
        if (stop && stop())
            return false;
        changed_.wait_for(lock, std::chrono::milliseconds(50));
    }
    return true;
}

} // namespace brindle
