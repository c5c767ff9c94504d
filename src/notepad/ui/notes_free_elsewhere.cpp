#include "notepad/ui/notes_free_elsewhere.h"

#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"

#include <memory>

namespace brindle {

void free_notes_elsewhere(Json notes)
{
    if (!notes.is_array() || notes.size() < 1000)
        return;
    auto held = std::make_shared<Json>(std::move(notes));
    GuardedThread* thread = GuardedThread::create([held] { *held = Json(); });
    thread->setObjectName(QStringLiteral("notepad-free"));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    start_thread(thread, QThread::LowPriority);
}

} // namespace brindle
