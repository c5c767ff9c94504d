#include "Calendar/core/set_aside_listener.h"

#include "Calendar/core/crash_log.h"

#include <mutex>

namespace brindle {
namespace {

std::mutex& set_aside_listener_lock()
{
    static std::mutex lock;
    return lock;
}

SetAsideListener& current_set_aside_listener()
{
    static SetAsideListener listener;
    return listener;
}

} // namespace

void set_set_aside_listener(SetAsideListener listener)
{
    std::lock_guard<std::mutex> guard(set_aside_listener_lock());
    current_set_aside_listener() = std::move(listener);
}

void notify_set_aside(const QString& path, const QString& copy)
{
    SetAsideListener listener;
    {
        std::lock_guard<std::mutex> guard(set_aside_listener_lock());
        listener = current_set_aside_listener();
    }
    if (!listener)
        return;
    try {
        listener(path, copy);
    } catch (...) {
        _log_exc(QStringLiteral("set_aside_listener"));
    }
}

} // namespace brindle
