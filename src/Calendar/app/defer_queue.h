#pragma once
// The main window's keyed deferral queue: work that must not run inside a
// signal, event or native-event dispatch is filed here under a key and run
// from a clean turn of the event loop. One resident single-shot timer aims at
// the earliest deadline; filing again under a key replaces its pending entry
// and keeps the key's place in the run order.
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

class QTimer;

namespace brindle {

class DeferQueue : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeferQueue)
public:
    using Clock = std::function<double()>; // monotonic seconds
    using Callback = std::function<void()>;

    // `closing` tells when the owner has started to close: from then on the
    // queue neither accepts nor runs anything. An empty clock means the
    // steady clock.
    DeferQueue(QObject* parent, std::function<bool()> closing, Clock clock = {});

    // Runs `fn` `ms` milliseconds from now under `key` (an empty key is the
    // one shared null key). `ms` is truncated toward zero; negative or NaN
    // means 0. Never throws.
    void _defer(double ms, Callback fn, const QString& key = QString());

    // The two-phase entry of a window or dialog: ignores the call while
    // `open_flag` is set or the owner is closing, otherwise sets the flag and
    // files `run_now` with 0 ms under `key`; the flag is cleared when
    // `run_now` ends, however it ends. When the request cannot be filed,
    // `run_now` runs at once.
    void _defer_entry(bool& open_flag, const QString& key, Callback run_now);

    QTimer* _ensure_defer_timer() const { return timer_; }
    // Aims the timer at the earliest deadline; `now` defaults to the clock.
    void _defer_arm(std::optional<double> now = std::nullopt);
    // The timer's slot: runs every due entry in pool order, then re-aims.
    // The timer stays armed while a callback runs, so one that spins an event
    // loop (a modal dialog) holds up no other entry.
    void _run_deferred();

    // Test access.
    QStringList pending_keys() const;
    std::optional<double> deadline(const QString& key) const;
    bool contains(const QString& key) const;
    double now() const { return clock_(); }
    // Runs a pass the way a timer shot does (the timer stopped first).
    void fire();
    // Runs the entry under `key` now, as its pass would, and no other;
    // false when none is pending.
    bool run_now(const QString& key);

private:
    struct Entry {
        QString key;
        double deadline;
        Callback fn;
    };
    std::vector<Entry>::iterator find(const QString& key);

    std::function<bool()> closing_;
    Clock clock_;
    QTimer* timer_;
    std::vector<Entry> pool_; // first-insertion order
    // Due entries taken from the pool and not yet run; a pass started inside
    // a running callback's own event loop continues with them.
    std::deque<Entry> collected_;
};

} // namespace brindle
