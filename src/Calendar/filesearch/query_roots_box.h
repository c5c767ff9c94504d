#pragma once
// The query roots as the change monitors' threads read them: the GUI thread
// replaces the list, a monitor takes a consistent copy whenever it asks.
#include <QStringList>
#include <mutex>

namespace brindle {

struct QueryRootsBox {
    void set(const QStringList& roots)
    {
        std::lock_guard guard(mutex);
        value = roots;
    }
    QStringList get() const
    {
        std::lock_guard guard(mutex);
        return value;
    }

    mutable std::mutex mutex;
    QStringList value;
};

} // namespace brindle
