#include "brindle_cloud/run_async.h"

#include "Calendar/core/live_threads.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <cstdio>
#include <exception>
#include <stdexcept>

namespace brindle::cloud {
namespace {

constexpr const char* kDetachHookProperty = "_brindle_cloud_detach_hook";

void report_callback_failure(const QString& message)
{
    const QByteArray line = QByteArrayLiteral("[brindle_cloud] 回调异常: ") + message.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
}

// When the owner is destroyed, its running workers leave it instead of being
// destroyed with it (which would abort the process) and delete themselves
// once their thread has ended.
void install_detach_hook(QObject* owner)
{
    if (owner->property(kDetachHookProperty).toBool())
        return;
    owner->setProperty(kDetachHookProperty, true);
    QObject::connect(owner, &QObject::destroyed, [](QObject* dying) {
        const auto workers = dying->findChildren<CloudWorker*>(Qt::FindDirectChildrenOnly);
        for (CloudWorker* worker : workers) {
            if (!worker->isRunning())
                continue;
            worker->setParent(nullptr);
            QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
            if (worker->isFinished())
                worker->deleteLater();
        }
    });
}

} // namespace

CloudWorker* run_async(QObject* owner, CloudWorker::Fn fn, CloudCallback callback)
{
    if (!owner)
        throw std::invalid_argument("run_async needs an owner");
    auto* worker = new CloudWorker(std::move(fn), owner);
    install_detach_hook(owner);
    const QPointer<QObject> alive(owner);
    // The owner is the context: a delivery still queued when it goes is dropped.
    QObject::connect(
        worker, &CloudWorker::done, owner,
        [alive, callback = std::move(callback)](bool ok, const QVariant& result) {
            if (!alive || !callback)
                return;
            try {
                callback(ok, result);
            } catch (const std::exception& error) {
                report_callback_failure(QString::fromUtf8(error.what()));
            } catch (...) {
                report_callback_failure(QString());
            }
        },
        Qt::QueuedConnection);
    start_thread(worker);
    return worker;
}

QList<CloudWorker*> cloud_workers(const QObject* owner)
{
    return owner ? owner->findChildren<CloudWorker*>(Qt::FindDirectChildrenOnly) : QList<CloudWorker*>();
}

void cancel_workers(const QObject* owner)
{
    for (CloudWorker* worker : cloud_workers(owner)) {
        if (worker->isRunning())
            worker->cancel();
    }
}

void release_when_idle(QObject* owner)
{
    if (!owner)
        return;
    bool running = false;
    for (CloudWorker* worker : cloud_workers(owner)) {
        if (!worker->isRunning())
            continue;
        running = true;
        // Each running worker re-checks when it ends; the last one releases.
        // `finished` comes just before the thread ends: let it end first.
        const QPointer<QObject> alive(owner);
        const QPointer<CloudWorker> ended(worker);
        const auto recheck = [alive, ended] {
            if (ended)
                ended->wait(QDeadlineTimer(2000));
            if (alive)
                release_when_idle(alive);
        };
        QObject::connect(worker, &QThread::finished, owner, recheck,
                         static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::SingleShotConnection));
        // A worker that ended between the look and the connection sent its
        // `finished` before anyone listened: the owner would never go.
        if (!worker->isRunning())
            QMetaObject::invokeMethod(owner, recheck, Qt::QueuedConnection);
    }
    if (!running)
        owner->deleteLater();
}

} // namespace brindle::cloud
