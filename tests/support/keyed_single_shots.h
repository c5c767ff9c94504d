#pragma once
// A page host's `defer` for tests and benchmarks: each call runs on a
// single-shot timer, and a later call under the same key replaces the one
// still waiting, as the program's deferral queue does.
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace brindle::test {

class KeyedSingleShots {
public:
    KeyedSingleShots() = default;
    KeyedSingleShots(const KeyedSingleShots&) = delete;
    KeyedSingleShots& operator=(const KeyedSingleShots&) = delete;

    void defer(double ms, std::function<void()> fn, const QString& key)
    {
        waiting_[key] = std::move(fn);
        QTimer::singleShot(int(ms), &context_, [this, key] {
            if (auto waiting = waiting_.take(key))
                waiting();
        });
    }
    // Drops every call still waiting: for a host that goes before this object.
    void clear() { waiting_.clear(); }
    // The callable a host keeps; this object must outlive the host's owner,
    // or be cleared when the owner goes.
    std::function<void(double, std::function<void()>, const QString&)> as_defer()
    {
        return [this](double ms, std::function<void()> fn, const QString& key) { defer(ms, std::move(fn), key); };
    }

private:
    QObject context_;
    QHash<QString, std::function<void()>> waiting_;
};

} // namespace brindle::test
