#pragma once
// The hand-started holiday update: one run at a time on a registered worker
// thread named "holiday-manual". Its outcome comes back to the GUI thread as
// a queued signal carrying the run number, so a window only takes the result
// of the run it is waiting for. The worker holds the job (and through it the
// holiday manager) itself, never a window. A run can be cancelled while it
// waits: its requests are cut short and it ends having written nothing.
#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

namespace brindle {

class HolidayManualUpdate : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HolidayManualUpdate)
public:
    enum class End { Done, Failed, Cancelled };
    Q_ENUM(End)

    // What one run did.
    struct Outcome {
        bool changed = false; // a holiday date changed
        QString note;         // a done run: what happened where the outcome alone would not tell
        QString failure;      // why the run failed; empty when it did not
        bool cancelled = false;
        int refresh_run = 0; // the holiday manager's number of the run; 0 when none ran to its end
        QString line;        // the main window's holiday line after that run; empty when all is well
    };
    // Tells the job whether the run was cancelled.
    using CancelTest = std::function<bool()>;
    // The work of one run. Runs on the worker thread; an exception is a
    // failed run. Its requests end soon after the cancel test turns true.
    using Job = std::function<Outcome(const CancelTest& cancelled)>;

    explicit HolidayManualUpdate(QObject* parent = nullptr);

    // Starts a run and returns its number; 0 when a run is still going.
    int start(Job job);
    // Asks the run going on to stop; its end is still told by `finished`.
    void cancel();
    bool running() const { return running_; }
    bool cancelling() const { return running_ && cancelled_ && cancelled_->load(); }
    // Number of the run going on or last started; 0 before the first.
    int current_run() const { return run_; }
    // Whole seconds since the run going on or last started began.
    qint64 elapsed_seconds() const { return started_.isValid() ? started_.elapsed() / 1000 : 0; }

signals:
    // message: the failure of a failed run, the outcome's note of a done one.
    void finished(int run, HolidayManualUpdate::End end, bool changed, const QString& message);
    // A refresh ran to its end: the main window's holiday line after it.
    void refresh_ended(int refresh_run, const QString& line);

private:
    void deliver(int run, const Outcome& outcome, const QString& error);

    int run_ = 0;
    bool running_ = false;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    QElapsedTimer started_;
};

} // namespace brindle
