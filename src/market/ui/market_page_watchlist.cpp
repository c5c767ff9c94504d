// The watch list: adding, removing and pinning stocks, each change saved.
#include "market/ui/market_page.h"

#include "Calendar/core/save_failure_text.h"

#include <algorithm>

namespace brindle {

void MarketPage::save()
{
    try {
        files_.save_watch(watch_);
    } catch (const std::exception& e) {
        set_status(save_failure_text(e));
    }
}

void MarketPage::add_watch(const QString& key, const QString& name, const QString& code)
{
    if (std::any_of(watch_.begin(), watch_.end(), [&](const WatchItem& w) { return w.key == key; })) {
        set_status(QStringLiteral("已在自选股中：") + key);
        return;
    }
    watch_.push_back({key, name, code, false});
    save();
    render_soon();
    refresh(true);
    refresh_sparks(true);
}

void MarketPage::remove(const QString& key)
{
    watch_.erase(std::remove_if(watch_.begin(), watch_.end(), [&](const WatchItem& w) { return w.key == key; }),
                 watch_.end());
    quotes_.erase(key);
    save();
    render_soon();
}

void MarketPage::toggle_pin(const QString& key)
{
    for (WatchItem& w : watch_) {
        if (w.key == key) {
            w.pinned = !w.pinned;
            break;
        }
    }
    save();
    render_soon();
}

void MarketPage::on_cell_clicked(int row, int column)
{
    if (column != 0 && column != 9)
        return;
    const std::optional<WatchItem> w = row_watch(row);
    if (!w)
        return;
    if (column == 0)
        toggle_pin(w->key);
    else
        remove(w->key);
}

} // namespace brindle
