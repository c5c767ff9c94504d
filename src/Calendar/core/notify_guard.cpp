#include "Calendar/core/notify_guard.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/event_type_name.h"

#include <QMetaObject>
#include <QObject>
#include <cxxabi.h>

namespace brindle {
namespace {

// A refused receiver has no object to ask for its class.
const QString kNullReceiver = QStringLiteral("null");

} // namespace

bool NotifyGuard::dispatch(QObject* receiver, QEvent* event, const Dispatch& base)
{
    if (!receiver)
        return refuse(event);
    // Read before dispatch: a handler may destroy the receiver and then throw.
    const QMetaObject* meta = receiver->metaObject();
    try {
        return base(receiver, event);
    } catch (abi::__forced_unwind&) {
        throw;
    } catch (...) {
        try {
            _log_exc(
                QStringLiteral("notify:%1.%2").arg(QString::fromLatin1(meta->className()), _event_type_name(event)));
        } catch (...) {
            // Only the key could not be built: the failure is still recorded.
            _log_exc(QStringLiteral("notify"));
        }
        return false;
    }
}

bool NotifyGuard::refuse(QEvent* event)
{
    try {
        int n = 0;
        {
            std::lock_guard<std::mutex> guard(lock_);
            n = ++ghost_notify_count_[kNullReceiver];
        }
        if (n <= 5)
            _log_note(QStringLiteral("notify_ghost:%1.%2 (已跳过派发)").arg(kNullReceiver, _event_type_name(event)));
    } catch (...) {
        _log_exc(QStringLiteral("notify_ghost"));
    }
    return false;
}

int NotifyGuard::ghost_count(const QString& type_name) const
{
    std::lock_guard<std::mutex> guard(lock_);
    return ghost_notify_count_.value(type_name, 0);
}

} // namespace brindle
