// The search box and its hit list.
#include "market/ui/market_page.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTimer>

namespace brindle {

namespace {

constexpr int kSearchRows = 15;

} // namespace

void MarketPage::do_search()
{
    const QString kw = search_edit_->text().trimmed();
    if (kw.isEmpty()) {
        search_list_->clear();
        search_list_->hide();
        return;
    }
    latest_search_ = ++next_request_;
    start_worker(QStringLiteral("search"), {latest_search_, {}, kw});
}

void MarketPage::show_search(const std::vector<SearchHit>& hits)
{
    search_list_->clear();
    if (hits.empty()) {
        search_list_->hide();
        set_status(QStringLiteral("未找到匹配的股票。"));
        return;
    }
    for (size_t i = 0; i < hits.size() && i < static_cast<size_t>(kSearchRows); ++i) {
        const SearchHit& h = hits[i];
        auto* item = new QListWidgetItem(QStringLiteral("%1  %2  (%3)").arg(h.name, h.code, h.market.toUpper()));
        item->setData(Qt::UserRole, QStringList{h.key, h.code, h.name, h.market});
        search_list_->addItem(item);
    }
    search_list_->show();
}

void MarketPage::search_clicked(QListWidgetItem* item)
{
    if (!item)
        return;
    const QStringList hit = item->data(Qt::UserRole).toStringList();
    if (hit.size() < 4)
        return;
    add_watch(hit[0], hit[2], hit[1]);
    search_list_->clear();
    search_list_->hide();
    search_edit_->clear();
    search_timer_->stop();
}

} // namespace brindle
