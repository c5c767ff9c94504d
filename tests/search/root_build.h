#pragma once
// A root's rows, built as a search builds them: the build worker's own run,
// waited for.
#include "Calendar/core/live_threads.h"
#include "search/file_build_thread.h"
#include "search/file_index_store.h"

#include <QString>

namespace brindle::test {

inline void build_root(FileIndexStore& store, const QString& root)
{
    FileBuildThread b(&store, {root}, {}, {}, true);
    start_thread(&b);
    b.wait();
}

} // namespace brindle::test
