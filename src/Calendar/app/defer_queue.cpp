#include "Calendar/app/defer_queue.h"

#include "Calendar/core/crash_log.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>

namespace brindle {

namespace {

double steady_seconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Whole milliseconds toward zero, never negative; NaN counts as 0.
qint64 whole_ms(double ms)
{
    if (!std::isfinite(ms))
        return ms > 0 ? qint64(INT_MAX) : 0;
    const double t = std::trunc(ms);
    if (t <= 0)
        return 0;
    return t >= double(INT_MAX) ? qint64(INT_MAX) : qint64(t);
}

} // namespace

DeferQueue::DeferQueue(QObject* parent, std::function<bool()> closing, Clock clock)
    : QObject(parent), closing_(std::move(closing)), clock_(clock ? std::move(clock) : Clock(steady_seconds)),
      timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, [this] {
        try {
            _run_deferred();
        } catch (...) {
            _log_exc(QStringLiteral("slot:DeferQueue::_run_deferred"));
        }
    });
}

std::vector<DeferQueue::Entry>::iterator DeferQueue::find(const QString& key)
{
    return std::find_if(pool_.begin(), pool_.end(), [&key](const Entry& e) { return e.key == key; });
}

void DeferQueue::_defer(double ms, Callback fn, const QString& key)
{
    if ((closing_ && closing_()) || !fn)
        return;
    try {
        const double now = clock_();
        const double deadline = now + double(whole_ms(ms)) / 1000.0;
        auto it = find(key);
        if (it != pool_.end()) {
            it->deadline = deadline;
            it->fn = std::move(fn);
        } else {
            pool_.push_back({key, deadline, std::move(fn)});
        }
        _defer_arm(now);
    } catch (...) {
        _log_exc(QStringLiteral("_defer"));
    }
}

void DeferQueue::_defer_entry(bool& open_flag, const QString& key, Callback run_now)
{
    if ((closing_ && closing_()) || open_flag || !run_now)
        return;
    open_flag = true;
    bool* flag = &open_flag;
    auto guarded = [flag, run_now] {
        struct Clear {
            bool* f_;
            ~Clear() { *f_ = false; }
        } clear{flag};
        run_now();
    };
    _defer(0, guarded, key);
    if (!contains(key))
        guarded();
}

void DeferQueue::_defer_arm(std::optional<double> now)
{
    if (pool_.empty() && collected_.empty())
        return;
    qint64 delay = 0;
    if (collected_.empty()) {
        const double t = now ? *now : clock_();
        double earliest = pool_.front().deadline;
        for (const Entry& e : pool_)
            earliest = std::min(earliest, e.deadline);
        delay = whole_ms((earliest - t) * 1000.0);
    }
    try {
        if (!timer_->isActive() || delay < timer_->remainingTime())
            timer_->start(int(delay));
    } catch (...) {
        _log_exc(QStringLiteral("_defer_arm"));
    }
}

void DeferQueue::_run_deferred()
{
    if ((closing_ && closing_()) || (pool_.empty() && collected_.empty()))
        return;
    const double now = clock_();
    for (auto it = pool_.begin(); it != pool_.end();) {
        if (it->deadline <= now + 0.0001) {
            collected_.push_back(std::move(*it));
            it = pool_.erase(it);
        } else {
            ++it;
        }
    }
    // One entry at a time, the timer armed for the rest while it runs: a
    // callback that spins a dialog's loop lets the others run inside it.
    while (!collected_.empty() && !(closing_ && closing_())) {
        Entry e = std::move(collected_.front());
        collected_.pop_front();
        _defer_arm();
        try {
            e.fn();
        } catch (...) {
            _log_exc(QStringLiteral("defer:%1").arg(e.key));
        }
    }
    _defer_arm();
}

QStringList DeferQueue::pending_keys() const
{
    QStringList keys;
    for (const Entry& e : pool_)
        keys << e.key;
    return keys;
}

std::optional<double> DeferQueue::deadline(const QString& key) const
{
    for (const Entry& e : pool_)
        if (e.key == key)
            return e.deadline;
    return std::nullopt;
}

bool DeferQueue::contains(const QString& key) const
{
    return deadline(key).has_value();
}

void DeferQueue::fire()
{
    timer_->stop();
    _run_deferred();
}

bool DeferQueue::run_now(const QString& key)
{
    const auto it = find(key);
    if (it == pool_.end())
        return false;
    Entry e = std::move(*it);
    pool_.erase(it);
    try {
        e.fn();
    } catch (...) {
        _log_exc(QStringLiteral("defer:%1").arg(e.key));
    }
    _defer_arm();
    return true;
}

} // namespace brindle

#include "moc_defer_queue.cpp"
