#pragma once
// A thread that runs one blocking cloud call and reports its outcome once
// through `done`: (true, result) or (false, error text). The call's requests
// end soon after cancel() or an interruption request (name lookups
// included), so nobody has to wait out a server that does not answer.
#include "Calendar/core/guarded_thread.h"

#include <QVariant>

#include <atomic>
#include <functional>

namespace brindle::cloud {

// A program thread (GuardedThread), so the exit gate knows and waits for it.
class CloudWorker : public GuardedThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloudWorker)
public:
    using Fn = std::function<QVariant()>;

    explicit CloudWorker(Fn fn, QObject* parent = nullptr);

    // Any thread. The outcome still comes, as a failure unless the call had
    // already finished.
    void cancel() { cancelled_.store(true, std::memory_order_relaxed); }
    bool cancel_requested() const { return cancelled_.load(std::memory_order_relaxed); }

signals:
    void done(bool ok, const QVariant& result);

protected:
    void work() override;

private:
    Fn fn_;
    std::atomic<bool> cancelled_{false};
};

} // namespace brindle::cloud
