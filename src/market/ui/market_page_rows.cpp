// The table's rows: the watch list in display order, its texts and colours,
// and the pooled pin, curve and delete widgets.
#include "market/ui/market_page.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

#include "Calendar/core/color_contrast.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "market/market_pin_icon.h"
#include "market/market_row_values.h"
#include "market/ui/market_page_cells.h"

namespace brindle {

namespace {

constexpr const char* kMarketPinIconProperty = "market_pin_icon";

QPushButton* market_page_flat_button(const QString& text, const QString& tip)
{
    auto* b = new QPushButton(text);
    b->setToolTip(tip);
    set_widget_style_sheet(b, QStringLiteral("border: none; background: transparent;"));
    b->setCursor(Qt::PointingHandCursor);
    b->setAttribute(Qt::WA_TransparentForMouseEvents);
    return b;
}

} // namespace

void MarketPage::render_soon()
{
    if (!host_.defer) {
        render();
        return;
    }
    const QPointer<MarketPage> page(this);
    host_.defer(0,
                safe_slot(QStringLiteral("MarketPage.render"),
                          [page] {
                              if (page)
                                  page->render();
                          }),
                QStringLiteral("market_render"));
}

void MarketPage::reset_cell_widgets()
{
    for (int r = 0; r < table_->rowCount(); ++r)
        for (int c : {0, 2, 9})
            if (table_->cellWidget(r, c))
                table_->removeCellWidget(r, c);
    for (auto& [kind, list] : pool_)
        for (QPointer<QWidget>& w : list)
            if (w)
                w->deleteLater();
    pool_.clear();
}

QWidget* MarketPage::pooled(const QString& kind, int row)
{
    std::vector<QPointer<QWidget>>& list = pool_[kind];
    while (static_cast<int>(list.size()) <= row) {
        QWidget* made = nullptr;
        if (kind == QLatin1String("pin")) {
            auto* pin = market_page_flat_button(QString(), QStringLiteral("置顶 / 取消置顶"));
            pin->setIconSize(QSize(18, 18));
            // The icon is kept on the button: it shows only on pinned or hovered rows.
            pin->setProperty(kMarketPinIconProperty, QVariant::fromValue(create_top_icon(pin_color_, 18)));
            made = pin;
        } else if (kind == QLatin1String("del")) {
            made = market_page_flat_button(QStringLiteral("×"), QStringLiteral("删除"));
            set_widget_style_sheet(
                made, QStringLiteral("border: none; background: transparent; color: %1;").arg(pin_color_.name()));
        } else {
            auto* label = new QLabel;
            label->setAlignment(Qt::AlignCenter);
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
            made = label;
        }
        ++widgets_created_;
        list.emplace_back(made);
    }
    return list[static_cast<size_t>(row)];
}

void MarketPage::render()
{
    // The selection follows its stock to wherever the new order puts it.
    const std::optional<WatchItem> selected =
        table_->selectionModel()->hasSelection() ? row_watch(table_->currentRow()) : std::nullopt;
    std::vector<WatchItem> pinned;
    std::vector<WatchItem> others;
    for (const WatchItem& w : watch_)
        (w.pinned ? pinned : others).push_back(w);
    if (sort_col_) {
        const int col = *sort_col_;
        const bool desc = sort_dir_ == QLatin1String("desc");
        std::stable_sort(others.begin(), others.end(), [&](const WatchItem& a, const WatchItem& b) {
            const auto ka = market_sort_key(a, quotes_, col);
            const auto kb = market_sort_key(b, quotes_, col);
            return desc ? kb < ka : ka < kb;
        });
    }
    ordered_ = pinned;
    ordered_.insert(ordered_.end(), others.begin(), others.end());

    const bool show_curve = settings_.value("show_curve", true);
    const std::pair<int, bool> key{static_cast<int>(ordered_.size()), show_curve};
    if (!struct_key_ || *struct_key_ != key) {
        reset_cell_widgets();
        table_->setRowCount(key.first);
        struct_key_ = key;
    }
    apply_columns();

    const QColor up = setting_color("up_color", "#e53935");
    const QColor down = setting_color("down_color", "#2e7d32");
    const QColor text = setting_color("text_color", "#333333");
    // The pin icon and the delete cross take the colour the table's text is
    // shown in, so they stay visible on a dark table as on a light one.
    pin_color_ = QColor(_contrast_text(setting_color("bg_color", "#ffffff"), text));
    for (int r = 0; r < static_cast<int>(ordered_.size()); ++r) {
        const WatchItem& w = ordered_[static_cast<size_t>(r)];
        const auto qi = quotes_.find(w.key);
        const QuoteRecord* q = qi == quotes_.end() ? nullptr : &qi->second;
        const QString dashes = QStringLiteral("--");
        const QString values[] = {market_page_name(w, quotes_), market_page_code(w, quotes_), q ? q->price : dashes,
                                  q ? q->pct : dashes,          q ? q->change : dashes,       q ? q->turnover : dashes,
                                  q ? q->vrr : dashes};
        const int columns[] = {1, 3, 4, 5, 6, 7, 8};
        if (QWidget* pin = pooled(QStringLiteral("pin"), r); table_->cellWidget(r, 0) != pin)
            table_->setCellWidget(r, 0, pin);
        for (int i = 0; i < 7; ++i) {
            QTableWidgetItem* item = table_->item(r, columns[i]);
            if (!item) {
                item = new QTableWidgetItem(values[i]);
                table_->setItem(r, columns[i], item);
            } else if (item->text() != values[i]) {
                item->setText(values[i]);
            }
            item->setTextAlignment(Qt::AlignCenter);
        }
        if (show_curve) {
            auto* label = static_cast<QLabel*>(pooled(QStringLiteral("curve"), r));
            if (table_->cellWidget(r, 2) != label)
                table_->setCellWidget(r, 2, label);
            draw_curve(label, w.key, up, down);
        }
        if (QWidget* del = pooled(QStringLiteral("del"), r); table_->cellWidget(r, 9) != del)
            table_->setCellWidget(r, 9, del);
        // Percent colour: up above 0, down below, text at 0; a cell without a
        // number goes back to the table's text colour.
        QTableWidgetItem* pct = table_->item(r, 5);
        const std::optional<double> v = q ? market_page_number(q->pct, QLatin1Char('%')) : std::nullopt;
        if (v)
            pct->setForeground(*v > 0 ? up : (*v < 0 ? down : text));
        else
            pct->setData(Qt::ForegroundRole, QVariant());
    }
    table_->horizontalHeader()->setFixedHeight(kMarketRowHeight);
    table_->verticalHeader()->setDefaultSectionSize(kMarketRowHeight);
    if (selected) {
        const auto at =
            std::find_if(ordered_.begin(), ordered_.end(), [&](const WatchItem& w) { return w.key == selected->key; });
        if (at == ordered_.end())
            table_->clearSelection();
        else if (const int row = static_cast<int>(at - ordered_.begin()); row != table_->currentRow())
            table_->selectRow(row);
    }
    update_pin_visibility();
    if (parked_)
        return; // parked: no chart fetches until resumed
    if (show_curve && !watch_.empty())
        refresh_sparks();
    if (settings_.value("hover_chart", true) && !watch_.empty())
        refresh_klines();
}

void MarketPage::update_pin_visibility()
{
    for (int r = 0; r < table_->rowCount(); ++r) {
        const std::optional<WatchItem> w = row_watch(r);
        if (!w)
            continue;
        // The view shows its cell widgets whenever it lays them out, so a
        // button "hides" by showing no text.
        if (auto* pin = qobject_cast<QPushButton*>(table_->cellWidget(r, 0)))
            pin->setIcon(w->pinned || r == hover_row_ ? pin->property(kMarketPinIconProperty).value<QIcon>() : QIcon());
        if (auto* del = qobject_cast<QPushButton*>(table_->cellWidget(r, 9)))
            del->setText(r == hover_row_ ? QStringLiteral("×") : QString());
    }
}

void MarketPage::on_cell_entered(int row, int column)
{
    hover_row_ = row;
    update_pin_visibility();
    chart_hover(row, column);
}

} // namespace brindle
