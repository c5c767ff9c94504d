#include "Calendar/festivals/holiday_manual_update.h"

#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "net_ssl/request_stop_scope.h"

#include <QCoreApplication>
#include <QPointer>
#include <exception>

namespace brindle {
namespace {

QString error_text(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QString();
    }
}

} // namespace

HolidayManualUpdate::HolidayManualUpdate(QObject* parent) : QObject(parent) { }

int HolidayManualUpdate::start(Job job)
{
    if (running_)
        return 0;
    const int run = ++run_;
    running_ = true;
    started_.start();
    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    cancelled_ = cancelled;
    QPointer<HolidayManualUpdate> self(this);
    // Runs on the worker; the result is handed to the GUI thread's event loop.
    auto work = [self, run, cancelled, job = std::move(job)] {
        const CancelTest cancel_test = [cancelled] { return cancelled->load(); };
        Outcome outcome;
        QString error;
        try {
            const RequestStopScope cut(cancel_test);
            outcome = job(cancel_test);
        } catch (...) {
            error = error_text(std::current_exception());
            if (error.isEmpty())
                error = QStringLiteral("未知错误");
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return; // the program is ending; nobody waits for the outcome
        QMetaObject::invokeMethod(
            app,
            [self, run, outcome, error] {
                if (self)
                    self->deliver(run, outcome, error);
            },
            Qt::QueuedConnection);
    };
    try {
        GuardedThread* thread = GuardedThread::create(std::move(work));
        thread->setObjectName(QStringLiteral("holiday-manual"));
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        start_thread(thread);
    } catch (...) {
        QString error = error_text(std::current_exception());
        if (error.isEmpty())
            error = QStringLiteral("未知错误");
        QMetaObject::invokeMethod(
            this, [this, run, error] { deliver(run, Outcome(), error); }, Qt::QueuedConnection);
    }
    return run;
}

void HolidayManualUpdate::cancel()
{
    if (running_ && cancelled_)
        cancelled_->store(true);
}

void HolidayManualUpdate::deliver(int run, const Outcome& outcome, const QString& error)
{
    if (run == run_)
        running_ = false;
    if (!error.isEmpty()) {
        emit finished(run, End::Failed, false, error);
        return;
    }
    if (outcome.refresh_run > 0)
        emit refresh_ended(outcome.refresh_run, outcome.line);
    if (outcome.cancelled)
        emit finished(run, End::Cancelled, false, QString());
    else if (!outcome.failure.isEmpty())
        emit finished(run, End::Failed, outcome.changed, outcome.failure);
    else
        emit finished(run, End::Done, outcome.changed, outcome.note);
}

} // namespace brindle

#include "moc_holiday_manual_update.cpp"
