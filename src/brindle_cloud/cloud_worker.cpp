#include "brindle_cloud/cloud_worker.h"

#include "Calendar/core/crash_log.h"
#include "net_ssl/request_stop_scope.h"

#include <exception>

namespace brindle::cloud {

CloudWorker::CloudWorker(Fn fn, QObject* parent) : GuardedThread(parent), fn_(std::move(fn)) { }

void CloudWorker::work()
{
    bool ok = false;
    QVariant result;
    const RequestStopScope stop_scope([this] { return cancel_requested() || isInterruptionRequested(); });
    try {
        result = fn_ ? fn_() : QVariant();
        ok = true;
    } catch (const std::exception& error) {
        result = QString::fromUtf8(error.what());
    } catch (...) {
        _log_exc(QStringLiteral("CloudWorker.work"));
        result = QString();
    }
    emit done(ok, result);
}

} // namespace brindle::cloud

#include "moc_cloud_worker.cpp"
