#pragma once
// The result views of the backtest page: what a finished run shows on the
// page's tabs, from the rank of all grid variants down to one stock's
// candles with its trades. The page calls them through BtResultSlots; they
// draw into the widgets of the host they are given and reach the page only
// through its calls. They keep the rank records, the shown strategy's
// stocks, `_bt_gran` and the trade table's column widths (ratios stored in
// config.json as `bt_trade_col_ratios`).
//
// Stock names never hold a view up: selector items and the K-line title
// show the bare code first and are relabelled when the name lookup worker
// answers. Records are read with a default for every key; a figure that is
// not a number makes rendering throw, which the page reports as a failure.
// GUI thread only.
#include <QFutureWatcher>
#include <QObject>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Calendar/backtest/bt_intraday_bars.h"
#include "Calendar/backtest/bt_name_resolver.h"
#include "Calendar/backtest/bt_page_slots.h"
#include "Calendar/backtest/bt_result_views_host.h"
#include "bt_core/bar_record.h"

class QTimer;

namespace brindle {

class BtCanvas;
class BtTradesFill;
class PendingSetting;

// The keys of a strategy that the rank table and the comparison chart read.
Json bt_views_rank_record(const Json& strategy);

class BtResultViews final : public QObject, public BtResultSlots {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BtResultViews)
public:
    // `names` null: a resolver on the market layer without a watch list.
    // The page owns the views (set_result_slots) and outlives them.
    explicit BtResultViews(BtResultViewsHost host, std::unique_ptr<BtNameResolver> names = {});
    ~BtResultViews() override;

    // BtResultSlots.
    void render_result(const Json& result) override;
    void rank_cell_changed(int row, int column, int previous_row, int previous_column) override;
    void stock_switched(int row) override;
    void apply_trade_col_widths() override;
    void on_trade_col_resized(int logical_index, int old_size, int new_size) override;
    void fit_rank_width() override;
    void apply_theme() override;
    bool drawing() const override;

    // Draws the K-line tab for one PerStockResult.
    void render_kline(const Json& per_stock);
    void _bt_render_grid(const Json& res);
    void _bt_render_indicator(const Json& res);
    void _bt_on_rank(std::optional<int> row);
    void _show_strategy(const Json& strategy, const Json& codes, bool indicator = false);
    void _render_drawdown(const Json& dd, BtCanvas* canvas);
    void _bt_render_cmp_chart();
    void _bt_fill_trades(const Json& trades);
    void _bt_fit_trade_columns(const std::vector<int>& widths);

    const QString& gran() const { return gran_; }
    // The trade table's column ratios in force (stored, else the defaults).
    const std::vector<double>& trade_col_ratios() const { return trade_col_ratios_; }
    BtNameResolver& names() { return *names_; }

private:
    using MinutesByDay = BtIntradayBars;
    void relabel_stocks();
    void save_col_ratios();
    // The trades table: the next slice of rows, then the column widths.
    void fill_trades_slice();
    // The stock's minute bars sorted by day on a pool thread; a stock shown
    // since makes the answer stale.
    void sort_minutes_later(bt::SharedBars bars);
    void on_minutes_sorted();
    void tell_page_if_drawn();

    const BtResultViewsHost host_;
    const BtResultWidgets& w_ = host_.widgets;
    std::unique_ptr<BtNameResolver> names_;
    Json strategies_ = Json::array(); // the rank records of the shown result
    Json kline_list_ = Json::array(); // PerStockResults of the shown strategy, in stk_sel order
    QString gran_;                    // _bt_gran: granularity key of the shown strategy
    QString kline_code_;              // code of the stock on the K-line canvas
    QTimer* ratio_save_timer_ = nullptr;
    std::unique_ptr<PendingSetting> pending_ratios_; // the ratios a resting drag has yet to save
    std::unique_ptr<BtTradesFill> trades_fill_;
    std::shared_ptr<const Json> trades_source_;  // keeps the filled records alive
    std::shared_ptr<const Json> strategy_owner_; // holds the strategy being shown
    QTimer* trades_slice_timer_ = nullptr;
    QFutureWatcher<MinutesByDay>* minutes_watcher_ = nullptr;
    quint64 minutes_gen_ = 0;     // bumped by every K-line drawing
    quint64 minutes_job_gen_ = 0; // the drawing the running sort belongs to
    // Trade-table column widths: fixed minimums, the user's ratios, the
    // floors of the last fill, and whether the views are setting widths.
    const std::vector<int> trade_min_w_;
    std::vector<double> trade_col_ratios_;
    std::vector<int> trade_content_min_w_;
    bool trade_resizing_ = false;
};

} // namespace brindle
