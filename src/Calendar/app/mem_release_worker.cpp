#include "Calendar/app/mem_release_worker.h"

#include "Calendar/core/crash_log.h"
#include "platform/working_set.h"

#include <exception>

namespace brindle {

MemReleaseWorker::MemReleaseWorker(quint64 run, std::shared_ptr<WorkingSetLayer> layer, QSet<QString> excludes,
                                   bool include_self, QString log_tag, QObject* parent)
    : GuardedThread(parent), run_(run), layer_(std::move(layer)), excludes_(std::move(excludes)),
      include_self_(include_self), log_tag_(std::move(log_tag))
{
    qRegisterMetaType<MemReleaseReport>();
}

void MemReleaseWorker::work()
{
    MemReleaseHooks hooks;
    hooks.step = [this](int done, int total) { emit progressed(run_, done, total); };
    hooks.stop = [this] { return isInterruptionRequested(); };
    try {
        emit released(run_, mem_release_measured(*layer_, excludes_, include_self_, hooks));
    } catch (const std::exception& e) {
        _log_exc(log_tag_);
        emit failed(run_, QString::fromUtf8(e.what()));
    } catch (...) {
        _log_exc(log_tag_);
        emit failed(run_, QStringLiteral("未知错误"));
    }
}

} // namespace brindle

#include "moc_mem_release_worker.cpp"
