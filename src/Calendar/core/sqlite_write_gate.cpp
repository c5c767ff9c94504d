#include "Calendar/core/sqlite_write_gate.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <algorithm>

namespace brindle {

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
    const auto leave = [&](Taken why) {
        waiting_.erase(std::find(waiting_.begin(), waiting_.end(), ticket));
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
    return Taken::yes;
}

void SqliteWriteGate::release()
{
    {
        std::lock_guard guard(mutex_);
        if (depth_ == 0 || --depth_ > 0)
            return;
        owner_ = std::thread::id();
    }
    turn_.notify_all();
}

bool SqliteWriteGate::others_waiting() const
{
    std::lock_guard guard(mutex_);
    return !waiting_.empty();
}

} // namespace brindle
