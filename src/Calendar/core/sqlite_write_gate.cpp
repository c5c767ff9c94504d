#include "Calendar/core/sqlite_write_gate.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <utility>

namespace brindle {

namespace sqlite_write_gate_detail {

std::mutex& observer_mutex()
{
    static std::mutex mutex;
    return mutex;
}

SqliteWriteGate::WaitedHoldObserver& waited_hold_observer()
{
    static SqliteWriteGate::WaitedHoldObserver observer;
    return observer;
}

} // namespace sqlite_write_gate_detail

using namespace sqlite_write_gate_detail;

void SqliteWriteGate::set_waited_hold_observer(WaitedHoldObserver observer)
{
    std::lock_guard guard(observer_mutex());
    waited_hold_observer() = std::move(observer);
}

std::shared_ptr<SqliteWriteGate> SqliteWriteGate::for_file(const QString& path)
{
    static std::mutex registry_mutex;
    static QHash<QString, std::weak_ptr<SqliteWriteGate>> registry;
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    std::lock_guard guard(registry_mutex);
    if (std::shared_ptr<SqliteWriteGate> gate = registry.value(key).lock())
        return gate;
    for (auto it = registry.begin(); it != registry.end();)
        it = it->expired() ? registry.erase(it) : std::next(it);
    auto gate = std::make_shared<SqliteWriteGate>();
    registry.insert(key, gate);
    return gate;
}

SqliteWriteGate::Taken SqliteWriteGate::take(std::optional<Clock::time_point> deadline,
                                             const std::function<bool()>& stop)
{
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock lock(mutex_);
    if (depth_ > 0 && owner_ == me) {
        ++depth_;
        return Taken::yes;
    }
    const quint64 ticket = next_ticket_++;
    waiting_.push_back(ticket);
    if (depth_ > 0 && !waited_since_)
        waited_since_ = Clock::now();
    const auto leave = [&](Taken why) {
        waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
        if (waiting_.empty())
            waited_since_.reset();
        // The one behind may now be first.
        turn_.notify_all();
        return why;
    };
    while (depth_ > 0 || waiting_.front() != ticket) {
        if (stop && stop())
            return leave(Taken::stopped);
        const Clock::time_point now = Clock::now();
        if (deadline && now >= *deadline)
            return leave(Taken::timed_out);
        Clock::time_point until = deadline.value_or(Clock::time_point::max());
        if (stop)
            until = std::min(until, now + std::chrono::milliseconds(STOP_CHECK_MS));
        if (until == Clock::time_point::max())
            turn_.wait(lock);
        else
            turn_.wait_until(lock, until);
    }
    waiting_.pop_front();
    owner_ = me;
    depth_ = 1;
    if (waiting_.empty())
        waited_since_.reset();
    else
        waited_since_ = Clock::now();
    return Taken::yes;
}

void SqliteWriteGate::release()
{
    std::optional<Clock::time_point> waited_since;
    {
        std::lock_guard guard(mutex_);
        if (depth_ == 0 || --depth_ > 0)
            return;
        owner_ = std::thread::id();
        waited_since = std::exchange(waited_since_, std::nullopt);
    }
    turn_.notify_all();
    if (!waited_since)
        return;
    const Clock::duration held = Clock::now() - *waited_since;
    std::lock_guard guard(observer_mutex());
    if (waited_hold_observer())
        waited_hold_observer()(held);
}

bool SqliteWriteGate::others_waiting() const
{
    std::lock_guard guard(mutex_);
    return !waiting_.empty();
}

} // namespace brindle
