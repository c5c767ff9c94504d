#pragma once
// The hand-started holiday update: one run at a time on a registered worker
// thread named "holiday-manual". Its outcome comes back to the GUI thread as
// a queued signal carrying the run number, so a window only takes the result
// of the run it is waiting for. The worker holds the job (and through it the
// holiday manager) itself, never a window.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace brindle {

class HolidayManualUpdate : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HolidayManualUpdate)
public:
    // What one run did: whether any holiday date changed, and a note on
    // what happened where the outcome alone would not tell.
    struct Outcome {
        bool changed = false;
        QString note;
    };
    // The work of one run. Runs on the worker thread; an exception is a
    // failed run.
    using Job = std::function<Outcome()>;

    explicit HolidayManualUpdate(QObject* parent = nullptr);

    // Starts a run and returns its number; 0 when a run is still going.
    int start(Job job);
    bool running() const { return running_; }
    // Number of the run going on or last started; 0 before the first.
    int current_run() const { return run_; }

signals:
    // ok: the job returned; changed: its result; message: the error text of
    // a failed run, the outcome's note of one that returned.
    void finished(int run, bool ok, bool changed, const QString& message);

private:
    void deliver(int run, bool ok, bool changed, const QString& message);

    int run_ = 0;
    bool running_ = false;
};

} // namespace brindle
