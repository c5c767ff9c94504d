#pragma once
// A thread that runs one blocking cloud call and reports its outcome once
// through `done`: (true, result) or (false, error text).
#include "Calendar/core/guarded_thread.h"

#include <QVariant>

#include <functional>

namespace brindle::cloud {

// A program thread (GuardedThread), so the exit gate knows and waits for it.
class CloudWorker : public GuardedThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CloudWorker)
public:
    using Fn = std::function<QVariant()>;

    explicit CloudWorker(Fn fn, QObject* parent = nullptr);

signals:
    void done(bool ok, const QVariant& result);

protected:
    void work() override;

private:
    Fn fn_;
};

} // namespace brindle::cloud
