#include "Calendar/app/cell_background_cache.h"

namespace brindle {

CellBackgroundCache::Background CellBackgroundCache::find(const Key& key) const
{
    for (const auto& [k, background] : entries_)
        if (k == key)
            return background;
    return {};
}

void CellBackgroundCache::insert(Key key, Background background)
{
    if (entries_.size() >= kMaxEntries)
        entries_.clear();
    entries_.emplace_back(std::move(key), std::move(background));
}

} // namespace brindle
