#include "search/build_follow.h"

#include "search/inotify_watch_table.h"

#include <chrono>
#include <sys/eventfd.h>
#include <unistd.h>

namespace brindle {

BuildFollow::BuildFollow(std::shared_ptr<InotifyWatchTable> watches)
    : watches_(std::move(watches)), wake_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

BuildFollow::~BuildFollow()
{
    if (wake_fd_ >= 0)
        ::close(wake_fd_);
}

void BuildFollow::begin(const QString& root_key)
{
    std::lock_guard guard(mutex_);
    states_.insert(root_key, State::building);
}

void BuildFollow::watch_folder(const QString& folder)
{
    if (watches_)
        watches_->add(folder);
}

std::optional<QString> BuildFollow::committed(const QString& root_key, const std::function<bool()>& stop)
{
    std::unique_lock lock(mutex_);
    if (ended_ || states_.value(root_key, State::followed) != State::building)
        return std::nullopt;
    states_.insert(root_key, State::committed);
    wake();
    // The stop is polled: it is an atomic flag of the build, not a signal.
    while (!ended_ && states_.value(root_key, State::followed) == State::committed && !(stop && stop()))
        changed_.wait_for(lock, std::chrono::milliseconds(50));
    const QString cause = refused_.take(root_key);
    return cause.isEmpty() ? std::nullopt : std::optional<QString>(cause);
}

void BuildFollow::dropped(const QString& root_key)
{
    std::lock_guard guard(mutex_);
    const auto it = states_.find(root_key);
    if (it != states_.end() && it.value() == State::building)
        it.value() = State::dropped;
}

BuildFollow::State BuildFollow::state_of(const QString& root_key) const
{
    std::lock_guard guard(mutex_);
    return states_.value(root_key, State::followed);
}

QStringList BuildFollow::committed_keys() const
{
    std::lock_guard guard(mutex_);
    QStringList out;
    for (auto it = states_.cbegin(); it != states_.cend(); ++it)
        if (it.value() == State::committed)
            out.append(it.key());
    return out;
}

void BuildFollow::released(const QString& root_key, const QString& cause)
{
    {
        std::lock_guard guard(mutex_);
        if (states_.value(root_key) == State::committed) {
            states_.remove(root_key);
            if (!cause.isEmpty())
                refused_.insert(root_key, cause);
        }
    }
    changed_.notify_all();
}

void BuildFollow::follow_again(const QString& root_key)
{
    std::lock_guard guard(mutex_);
    if (states_.value(root_key) == State::dropped)
        states_.remove(root_key);
}

void BuildFollow::end()
{
    {
        std::lock_guard guard(mutex_);
        ended_ = true;
    }
    changed_.notify_all();
}

void BuildFollow::wake() const
{
    if (wake_fd_ < 0)
        return;
    const std::uint64_t one = 1;
    (void)!::write(wake_fd_, &one, sizeof one);
}

void BuildFollow::drain() const
{
    std::uint64_t count = 0;
    if (wake_fd_ >= 0)
        (void)!::read(wake_fd_, &count, sizeof count);
}

} // namespace brindle
