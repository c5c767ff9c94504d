#include "Calendar/core/set_aside_listener.h"

#include "Calendar/core/crash_log.h"

#include <QSet>

#include <mutex>

namespace brindle {
namespace {

// One listener of a kind, set and called from any thread.
template <class Listener> struct ListenerSlot {
    std::mutex lock;
    Listener listener;

    void set(Listener next)
    {
        std::lock_guard<std::mutex> guard(lock);
        listener = std::move(next);
    }
    template <class... Args> void call(const char* name, const Args&... args)
    {
        Listener current;
        {
            std::lock_guard<std::mutex> guard(lock);
            current = listener;
        }
        if (!current)
            return;
        try {
            current(args...);
        } catch (...) {
            _log_exc(QString::fromLatin1(name));
        }
    }
};

ListenerSlot<SetAsideListener>& set_aside_slot()
{
    static ListenerSlot<SetAsideListener> slot;
    return slot;
}

ListenerSlot<FoundUnreadableListener>& found_unreadable_slot()
{
    static ListenerSlot<FoundUnreadableListener> slot;
    return slot;
}

} // namespace

void set_set_aside_listener(SetAsideListener listener)
{
    set_aside_slot().set(std::move(listener));
}

void notify_set_aside(const QString& path, const QString& copy)
{
    set_aside_slot().call("set_aside_listener", path, copy);
}

void set_found_unreadable_listener(FoundUnreadableListener listener)
{
    found_unreadable_slot().set(std::move(listener));
}

void notify_found_unreadable(const QString& path)
{
    // Stores read their files again and again (the cloud settings at every
    // look-up); the listener hears of each file once.
    static std::mutex lock;
    static QSet<QString> handed;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (handed.contains(path))
            return;
        handed.insert(path);
    }
    found_unreadable_slot().call("found_unreadable_listener", path);
}

} // namespace brindle
