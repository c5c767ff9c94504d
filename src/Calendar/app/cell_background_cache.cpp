#include "Calendar/app/cell_background_cache.h"

#include <QWidget>

namespace brindle {

CellBackgroundCache* CellBackgroundCache::of(QWidget* grid)
{
    if (!grid)
        return nullptr;
    auto* cache = grid->findChild<CellBackgroundCache*>(QString(), Qt::FindDirectChildrenOnly);
    return cache ? cache : new CellBackgroundCache(grid);
}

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

#include "moc_cell_background_cache.cpp"
