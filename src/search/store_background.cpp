#include "search/store_background.h"

#include <sqlite3.h>

namespace brindle {

void StoreBackground::set_ckpt_state(const QString& partition, std::optional<bool> failed)
{
    std::lock_guard guard(mutex_);
    ckpt_state_.insert(partition, failed);
}

std::optional<bool> StoreBackground::ckpt_state(const QString& partition) const
{
    std::lock_guard guard(mutex_);
    return ckpt_state_.value(partition, std::nullopt);
}

bool StoreBackground::enter(sqlite3* db)
{
    std::lock_guard guard(mutex_);
    if (closing_)
        return false;
    running_.insert(db);
    return true;
}

void StoreBackground::leave(sqlite3* db)
{
    std::lock_guard guard(mutex_);
    running_.erase(db);
}

void StoreBackground::close()
{
    std::lock_guard guard(mutex_);
    closing_ = true;
    // Under the lock: a connection leaves before it is closed, so none
    // interrupted here is gone.
    for (sqlite3* db : running_)
        sqlite3_interrupt(db);
}

void StoreBackground::interrupt_running()
{
    std::lock_guard guard(mutex_);
    for (sqlite3* db : running_)
        sqlite3_interrupt(db);
}

} // namespace brindle
