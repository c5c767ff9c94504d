#include "Calendar/backtest/bt_trade_col_apply.h"

#include <QTableWidget>
#include <algorithm>

#include "Calendar/backtest/bt_trade_col_layout.h"
#include "Calendar/core/crash_log.h"

namespace brindle {

void bt_apply_trade_col_widths(QTableWidget* table, const std::vector<double>& ratios, const std::vector<int>& floors,
                               const std::vector<int>& min_widths, bool& resizing)
{
    if (!table)
        return;
    try {
        const int n = table->columnCount();
        std::vector<int> use = floors;
        if (static_cast<int>(use.size()) != n) {
            use.assign(min_widths.begin(), min_widths.begin() + std::min<std::ptrdiff_t>(n, std::ssize(min_widths)));
            if (static_cast<int>(use.size()) != n)
                return;
        }
        const std::vector<int> widths = bt_trade_col_widths(table->viewport()->width(), ratios, use);
        if (widths.empty())
            return;
        resizing = true;
        for (int i = 0; i < n; ++i)
            table->setColumnWidth(i, std::max(1, widths[static_cast<std::size_t>(i)]));
    } catch (const std::exception&) {
        // A failed layout leaves the widths set so far; the next resize retries.
        _log_exc(QStringLiteral("bt_apply_trade_col_widths"));
    }
    resizing = false;
}

std::vector<double> bt_trade_col_ratios_now(QTableWidget* table)
{
    std::vector<double> ratios;
    if (!table)
        return ratios;
    double total = 0.0;
    for (int c = 0; c < table->columnCount(); ++c)
        total += table->columnWidth(c);
    if (total == 0.0)
        total = 1.0;
    for (int c = 0; c < table->columnCount(); ++c)
        ratios.push_back(table->columnWidth(c) / total);
    return ratios;
}

} // namespace brindle
