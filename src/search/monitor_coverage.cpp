#include "search/monitor_coverage.h"

#include "search/inotify_watch_table.h"

#include <atomic>

namespace brindle {

MonitorCoverage::MonitorCoverage(std::shared_ptr<const InotifyWatchTable> watches) : watches_(std::move(watches)) { }

MonitorCoverage::Spell MonitorCoverage::next_spell()
{
    static std::atomic<Spell> last{0};
    return ++last;
}

quint64 MonitorCoverage::misses_now() const
{
    return watches_ ? watches_->missed() : 0;
}

void MonitorCoverage::whole(const QString& root_key, quint64 misses_before)
{
    std::lock_guard guard(mutex_);
    if (ended_)
        return;
    const auto at = held_.constFind(root_key);
    if (at != held_.cend() && at->misses == misses_before)
        return;
    held_.insert(root_key, {next_spell(), misses_before});
}

void MonitorCoverage::renew(const QString& root_key)
{
    std::lock_guard guard(mutex_);
    const auto at = held_.find(root_key);
    if (at != held_.end())
        at->spell = next_spell();
}

void MonitorCoverage::renew_all()
{
    std::lock_guard guard(mutex_);
    for (Held& h : held_)
        h.spell = next_spell();
}

void MonitorCoverage::lost(const QString& root_key)
{
    std::lock_guard guard(mutex_);
    held_.remove(root_key);
}

void MonitorCoverage::keep_only(const QSet<QString>& root_keys)
{
    std::lock_guard guard(mutex_);
    for (auto it = held_.begin(); it != held_.end();)
        it = root_keys.contains(it.key()) ? std::next(it) : held_.erase(it);
}

void MonitorCoverage::end()
{
    std::lock_guard guard(mutex_);
    ended_ = true;
    held_.clear();
}

std::optional<MonitorCoverage::Spell> MonitorCoverage::spell_of(const QString& root_key) const
{
    std::lock_guard guard(mutex_);
    const auto at = held_.constFind(root_key);
    if (at == held_.cend() || at->misses != misses_now())
        return std::nullopt;
    return at->spell;
}

} // namespace brindle
