#include "Calendar/core/delete_once_ended.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <memory>

namespace brindle {

void delete_once_ended(QThread* thread, std::function<void()> then)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!thread || !app)
        return; // the process is ending: it takes the thread with it
    const auto reaped = std::make_shared<std::atomic_bool>(false);
    const auto reap = [thread, then = std::move(then), reaped] {
        if (reaped->exchange(true))
            return;
        // Its finished signal comes just before its run returns.
        thread->wait();
        delete thread;
        if (then)
            then();
    };
    QObject::connect(thread, &QThread::finished, app, reap, Qt::QueuedConnection);
    // It may have ended before the connection was made.
    if (thread->isFinished())
        QMetaObject::invokeMethod(app, reap, Qt::QueuedConnection);
}

bool delete_after_wait(QThread* thread, int wait_ms)
{
    if (!thread)
        return true;
    if (thread->wait(QDeadlineTimer(wait_ms))) {
        delete thread;
        return true;
    }
    thread->setParent(nullptr);
    delete_once_ended(thread);
    return false;
}

} // namespace brindle
