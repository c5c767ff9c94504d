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

QPixmap CellBackgroundCache::find(const Key& key) const
{
    for (const auto& [k, picture] : entries_)
        if (k == key)
            return picture;
    return {};
}

void CellBackgroundCache::insert(Key key, QPixmap picture)
{
    if (entries_.size() >= kMaxEntries)
        entries_.clear();
    entries_.emplace_back(std::move(key), std::move(picture));
}

} // namespace brindle
