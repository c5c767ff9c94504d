#include "Calendar/backtest/bt_rank_table.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QSplitter>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <algorithm>
#include <array>
#include <cmath>

#include "Calendar/backtest/bt_record_values.h"
#include "Calendar/backtest/bt_result_text.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/widgets/table_items.h"

namespace brindle {

namespace {

double bt_rank_percent(const Json& params, const char* key)
{
    const Json& v = bt_member(params, key);
    if (!json_truthy(v))
        return 0.0;
    const std::optional<double> d = bt_to_double(v);
    return d ? *d : 0.0;
}

struct BtRankRow {
    std::array<QString, 6> texts;
    std::array<std::optional<double>, 6> signs; // the values that colour a cell
    QString tip;
    bool user = false;
};

BtRankRow bt_rank_row(const Json& strategy, int index)
{
    const Json& params_raw = bt_member(strategy, "params");
    static const Json no_params = Json::object();
    const Json& params = params_raw.is_object() ? params_raw : no_params;
    BtRankRow row;
    row.user = json_truthy(bt_member(params, "user"));
    const double total = bt_figure(strategy, "total_return");
    const double annual = bt_figure(strategy, "annual_return");
    const double sharpe = bt_figure(strategy, "sharpe_ratio");
    const double trades = bt_figure(strategy, "trade_count");
    row.texts = {bt_whole_text(bt_rank_percent(params, "grid_w")),
                 bt_whole_text(bt_rank_percent(params, "ratio")),
                 bt_signed_text(total),
                 bt_signed_text(annual),
                 bt_three_text(sharpe),
                 QString::number(static_cast<long long>(std::trunc(trades)))};
    if (row.user)
        row.texts[0] = QStringLiteral("★ ") + row.texts[0];
    // Only stored numbers colour a cell; a missing figure shows 0 uncoloured.
    const char* keys[] = {"total_return", "annual_return", "sharpe_ratio"};
    for (int k = 0; k < 3; ++k)
        if (bt_member(strategy, keys[k]).is_number())
            row.signs[static_cast<std::size_t>(k + 2)] = bt_member(strategy, keys[k]).get<double>();
    const Json& label = bt_member(params, "label");
    row.tip = label.is_null() ? QStringLiteral("策略%1").arg(index) : bt_value_text(label);
    return row;
}

} // namespace

int bt_fill_rank_table(QTableWidget* table, const Json& strategies)
{
    const QColor up(QStringLiteral("#e53935"));
    const QColor down(QStringLiteral("#2e7d32"));
    const bool was_blocked = table->blockSignals(true);
    int selected = -1;
    try {
        release_table_items(table);
        const int n = strategies.is_array() ? static_cast<int>(strategies.size()) : 0;
        table->setRowCount(n);
        for (int i = 0; i < n; ++i) {
            const BtRankRow row = bt_rank_row(strategies[static_cast<std::size_t>(i)], i);
            for (int c = 0; c < 6; ++c) {
                auto* item = new QTableWidgetItem(row.texts[static_cast<std::size_t>(c)]);
                item->setTextAlignment(Qt::AlignCenter);
                if (row.user) {
                    QFont f = item->font();
                    f.setBold(true);
                    item->setFont(f);
                }
                const std::optional<double>& sign = row.signs[static_cast<std::size_t>(c)];
                if (sign && *sign != 0.0)
                    item->setForeground(*sign > 0 ? up : down);
                if (c == 0)
                    item->setToolTip(row.tip);
                table->setItem(i, c, item);
            }
            if (row.user && selected < 0)
                selected = i;
        }
        if (selected < 0 && n > 0)
            selected = 0;
    } catch (...) {
        table->blockSignals(was_blocked);
        throw;
    }
    table->blockSignals(was_blocked);
    return selected;
}

std::optional<int> bt_fit_rank_width(QTableWidget* rank, QWidget* side)
{
    if (!rank || !side)
        return std::nullopt;
    try {
        rank->resizeColumnsToContents();
        rank->setColumnWidth(5, 76);
        int need = 28;
        for (int c = 0; c < rank->columnCount(); ++c)
            need += rank->columnWidth(c);
        const int w = std::clamp(need, 160, 480);
        side->setMinimumWidth(w);
        return w;
    } catch (...) {
        _log_exc(QStringLiteral("_bt_fit_rank_width"));
    }
    return std::nullopt;
}

void _bt_apply_side_width(QSplitter* body, std::optional<int> side_w)
{
    if (!body)
        return;
    try {
        QList<int> sizes = body->sizes();
        if (sizes.size() < 2)
            return;
        const int target = side_w.value_or(300);
        if (sizes[1] == target)
            return;
        const int extra = sizes[1] - target;
        sizes[1] = target;
        sizes[0] = std::max(200, sizes[0] + extra);
        body->setSizes(sizes);
    } catch (...) {
        _log_exc(QStringLiteral("_bt_apply_side_width"));
    }
}

} // namespace brindle
