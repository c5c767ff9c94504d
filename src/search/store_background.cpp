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

bool StoreBackground::enter(sqlite3* db, std::atomic<bool>* stop)
{
    std::lock_guard guard(mutex_);
    if (closing_)
        return false;
    running_.insert(db, stop);
    return true;
}

void StoreBackground::leave(sqlite3* db)
{
    std::lock_guard guard(mutex_);
    running_.remove(db);
}

void StoreBackground::close()
{
    std::lock_guard guard(mutex_);
    closing_ = true;
    stop_running_locked();
}

bool StoreBackground::closing() const
{
    std::lock_guard guard(mutex_);
    return closing_;
}

void StoreBackground::interrupt_running()
{
    std::lock_guard guard(mutex_);
    stop_running_locked();
}

void StoreBackground::stop_running_locked()
{
    // Under the lock: a connection leaves before it is closed, so none
    // stopped here is gone. The flag stops statements begun later too,
    // which sqlite3_interrupt alone lets run.
    for (auto it = running_.cbegin(); it != running_.cend(); ++it) {
        it.value()->store(true);
        sqlite3_interrupt(it.key());
    }
}

namespace {

int stop_requested(void* stop)
{
    return static_cast<std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

} // namespace

StoreBackgroundEntry::StoreBackgroundEntry(StoreBackground* background, sqlite3* db)
    : background_(background), db_(db), entered_(!background || background->enter(db, &stop_))
{
    watch_stop(true);
}

StoreBackgroundEntry::~StoreBackgroundEntry()
{
    watch_stop(false);
    if (background_ && entered_)
        background_->leave(db_);
}

void StoreBackgroundEntry::watch_stop(bool on)
{
    if (!background_ || !entered_)
        return;
    if (on)
        sqlite3_progress_handler(db_, STOP_CHECK_STEPS, &stop_requested, &stop_);
    else
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

void StoreBackgroundEntry::run_past_stop(const std::function<void()>& step)
{
    watch_stop(false);
    try {
        step();
    } catch (...) {
        watch_stop(true);
        throw;
    }
    watch_stop(true);
}

int StoreBackgroundEntry::stop_or_yield(void* entry)
{
    auto* self = static_cast<StoreBackgroundEntry*>(entry);
    return self->stop_.load() || (self->yield_ && self->yield_()) ? 1 : 0;
}

void StoreBackgroundEntry::run_yielding(const std::function<bool()>& yield, const std::function<void()>& step)
{
    yield_ = yield;
    sqlite3_progress_handler(db_, STOP_CHECK_STEPS, &StoreBackgroundEntry::stop_or_yield, this);
    const auto back = [this] {
        yield_ = {};
        if (background_ && entered_)
            watch_stop(true);
        else
            sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    };
    try {
        step();
    } catch (...) {
        back();
        throw;
    }
    back();
}

} // namespace brindle
