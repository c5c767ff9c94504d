// The table's columns: which show, their widths, and the header click that
// sorts by one.
#include "market/ui/market_page.h"

#include <QHeaderView>
#include <QTableWidget>

#include <array>

#include "market/market_columns.h"

namespace brindle {

void MarketPage::apply_columns()
{
    for (int c = 0; c < MARKET_COLUMNS; ++c)
        table_->setColumnHidden(
            c, !market_column_visible(settings_, c) || (c == 2 && !settings_.value("show_curve", true)));
    resize_columns();
}

void MarketPage::resize_columns()
{
    std::array<bool, MARKET_COLUMNS> visible{};
    std::array<int, MARKET_COLUMNS> current{};
    for (int c = 0; c < MARKET_COLUMNS; ++c) {
        visible[c] = !table_->isColumnHidden(c);
        current[c] = table_->columnWidth(c);
    }
    for (const auto& [c, w] : market_column_widths(table_->viewport()->width(), visible, current))
        table_->setColumnWidth(c, w);
}

void MarketPage::column_layout()
{
    resize_columns();
    recurve();
    recenter_chart();
}

void MarketPage::on_header_clicked(int column)
{
    if (column != 1 && (column < 3 || column > 8)) {
        show_sort_indicator();
        return;
    }
    if (sort_col_ == column) {
        sort_dir_ = sort_dir_ == QLatin1String("desc") ? QStringLiteral("asc") : QStringLiteral("desc");
    } else {
        sort_col_ = column;
        sort_dir_ = column >= 4 ? QStringLiteral("desc") : QStringLiteral("asc");
    }
    show_sort_indicator();
    render_soon();
}

void MarketPage::show_sort_indicator()
{
    // Set after every header click: the header moves its arrow by itself,
    // also onto columns that do not sort.
    QHeaderView* header = table_->horizontalHeader();
    header->setSortIndicatorShown(sort_col_.has_value());
    if (sort_col_)
        header->setSortIndicator(*sort_col_,
                                 sort_dir_ == QLatin1String("desc") ? Qt::DescendingOrder : Qt::AscendingOrder);
}

} // namespace brindle
