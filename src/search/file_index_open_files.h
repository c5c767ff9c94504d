#pragma once
// Which index databases the store's connections hold open, shared with the
// store's threads that delete the files: a file still held is never deleted.
#include "search/file_index_store.h"

#include <QHash>
#include <QString>
#include <future>
#include <mutex>

namespace brindle {

struct FileIndexStore::OpenFiles {
    std::mutex mutex;
    QHash<QString, int> counts;
    // Set while the index files are being removed; connections wait for it.
    std::shared_future<void> clearing;
};

} // namespace brindle
