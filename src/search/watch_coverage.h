#pragma once
// Which query roots a change monitor follows already, shared with the
// build that waits for it: a root's walk starts only once every change
// made in it from then on is seen, so none made during the build is lost.
// A monitor that follows the whole volume, or that ended, holds no walk up.
#include <QSet>
#include <QString>
#include <mutex>

namespace brindle {

class WatchCoverage {
public:
    // `root_key` as index_root_key gives it.
    bool covers(const QString& root_key) const
    {
        std::lock_guard guard(mutex_);
        return all_ || keys_.contains(root_key);
    }
    void add(const QString& root_key)
    {
        std::lock_guard guard(mutex_);
        keys_.insert(root_key);
    }
    void open_all()
    {
        std::lock_guard guard(mutex_);
        all_ = true;
    }

private:
    mutable std::mutex mutex_;
    QSet<QString> keys_;
    bool all_ = false;
};

} // namespace brindle
