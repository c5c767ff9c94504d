#pragma once
// The thread of one memory-release run, so that listing and releasing the
// processes never holds up the window. It emits `progressed` after each
// process and then exactly one of `released` (the run's report) or `failed`
// (the listing or the layer failed; the message says why, and the failure
// is logged in crash.log under the worker's tag). Every signal
// carries the run number it was started with, so a receiver drops the
// answers of a run it no longer waits for. An interruption request ends the
// run before the next process.
//
// Start it with start_thread only; it touches nothing but the layer it
// shares and the names it was given.
#include "Calendar/app/mem_release_run.h"
#include "Calendar/core/guarded_thread.h"

#include <QMetaType>

#include <memory>

namespace brindle {

class WorkingSetLayer;

class MemReleaseWorker final : public GuardedThread {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MemReleaseWorker)
public:
    MemReleaseWorker(quint64 run, std::shared_ptr<WorkingSetLayer> layer, QSet<QString> excludes, bool include_self,
                     QString log_tag, QObject* parent = nullptr);

signals:
    void progressed(quint64 run, int done, int total);
    void released(quint64 run, const brindle::MemReleaseReport& report);
    void failed(quint64 run, const QString& message);

protected:
    void work() override;

private:
    const quint64 run_;
    const std::shared_ptr<WorkingSetLayer> layer_;
    const QSet<QString> excludes_;
    const bool include_self_;
    const QString log_tag_;
};

} // namespace brindle

Q_DECLARE_METATYPE(brindle::MemReleaseReport)
