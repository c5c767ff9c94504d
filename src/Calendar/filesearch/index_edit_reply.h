#pragma once
// The outcome of one of the page's index edits, heard on the store's edit
// writer, goes to a GUI object by a queued call, and is dropped once the
// object is gone. The store joins its writer before it goes, and the page
// outlives its store.
#include "Calendar/core/safe_slot.h"
#include "search/file_index_store.h"

#include <QMetaObject>
#include <QPointer>

namespace brindle {

inline FileIndexStore::EditDone reply_on(QObject* target, const QString& name,
                                         std::function<void(const FileIndexStore::EditOutcome&)> heard)
{
    const QPointer<QObject> guard(target);
    return [guard, name, heard = std::move(heard)](const FileIndexStore::EditOutcome& outcome) {
        QObject* t = guard.data();
        if (!t)
            return;
        QMetaObject::invokeMethod(t,
                                  safe_slot(name,
                                            [guard, heard, outcome] {
                                                if (guard)
                                                    heard(outcome);
                                            }),
                                  Qt::QueuedConnection);
    };
}

} // namespace brindle
