#include "Calendar/festivals/holiday_manual_update.h"

#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"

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
    QPointer<HolidayManualUpdate> self(this);
    // Runs on the worker; the result is handed to the GUI thread's event loop.
    auto work = [self, run, job = std::move(job)] {
        bool ok = true;
        bool changed = false;
        QString message;
        try {
            Outcome outcome = job();
            changed = outcome.changed;
            message = std::move(outcome.note);
        } catch (...) {
            ok = false;
            message = error_text(std::current_exception());
        }
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return; // the program is ending; nobody waits for the outcome
        QMetaObject::invokeMethod(
            app,
            [self, run, ok, changed, message] {
                if (self)
                    self->deliver(run, ok, changed, message);
            },
            Qt::QueuedConnection);
    };
    try {
        GuardedThread* thread = GuardedThread::create(std::move(work));
        thread->setObjectName(QStringLiteral("holiday-manual"));
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        start_thread(thread);
    } catch (...) {
        const QString message = error_text(std::current_exception());
        QMetaObject::invokeMethod(
            this, [this, run, message] { deliver(run, false, false, message); }, Qt::QueuedConnection);
    }
    return run;
}

void HolidayManualUpdate::deliver(int run, bool ok, bool changed, const QString& message)
{
    if (run == run_)
        running_ = false;
    emit finished(run, ok, changed, message.isEmpty() && !ok ? QStringLiteral("未知错误") : message);
}

} // namespace brindle

#include "moc_holiday_manual_update.cpp"
