#include "schedule_player/row_runtime.h"

namespace brindle::schedule_player {

QString RowRuntime::file_at(int idx) const
{
    if (files.isEmpty() || idx < 0)
        return {};
    return files[idx % files.size()];
}

} // namespace brindle::schedule_player
