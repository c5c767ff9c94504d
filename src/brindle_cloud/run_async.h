#pragma once
// Runs cloud calls off the GUI thread for a window. Each call gets a
// CloudWorker owned by the window; the outcome reaches the callback on the
// GUI thread. A window that goes away while a worker still runs neither
// aborts the program nor receives the late result: the worker is detached
// and deletes itself when its thread ends.
#include "brindle_cloud/cloud_worker.h"

#include <QList>
#include <QObject>

#include <functional>

namespace brindle::cloud {

using CloudCallback = std::function<void(bool ok, const QVariant& result)>;

CloudWorker* run_async(QObject* owner, CloudWorker::Fn fn, CloudCallback callback);
// The workers started for the owner, oldest first (finished ones included).
QList<CloudWorker*> cloud_workers(const QObject* owner);
// Asks each running worker of the owner to stop and returns at once: a
// window that closes never waits for a server. Their late outcomes still
// reach a live owner's callbacks, as failures unless already finished.
void cancel_workers(const QObject* owner);
// Deletes the owner (deleteLater) once none of its workers runs any more:
// at once when none runs, else when the last running one has finished.
void release_when_idle(QObject* owner);

} // namespace brindle::cloud
