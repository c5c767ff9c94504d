// What the backtest page shows of itself: a copy of its run state, and the
// narrow host the result views are given.
#include "Calendar/backtest/bt_page.h"

#include <QSplitter>

#include "Calendar/backtest/bt_rank_table.h"

namespace brindle {

BacktestPage::State BacktestPage::state() const
{
    return {bt_result_, bt_worker_};
}

BtResultViewsHost BacktestPage::result_views_host()
{
    BtResultViewsHost h;
    BtResultWidgets& w = h.widgets;
    w.side = ui_.bt_side;
    w.rank = ui_.bt_rank;
    w.kline_stack = ui_.bt_kline_stack;
    w.kline_canvas = ui_.bt_kline_canvas;
    w.stk_sel = ui_.bt_stk_sel;
    w.equity_canvas = ui_.bt_equity_canvas;
    w.cmp_canvas = ui_.bt_cmp_canvas;
    w.dd_canvas = ui_.bt_dd_canvas;
    w.trade_table = ui_.bt_trade_table;
    w.theme.combos = {ui_.bt_type, ui_.bt_freq,  bt_grid_mode_, bt_indicator_,
                      bt_ind_buy_, bt_ind_sell_, ui_.bt_stk_sel};
    w.theme.lines = {bt_capital_,      bt_fee_pct_,  bt_grid_lo_,          bt_grid_hi_,
                     ui_.bt_grid_step, bt_grid_pos_, bt_grid_ratio_range_, bt_grid_ratio_step_,
                     bt_ind_n1_,       bt_ind_n2_,   bt_ind_level_};
    w.theme.codes = bt_codes_;
    w.theme.run = ui_.bt_run_btn;
    h.shown_result = [this] { return std::shared_ptr<const Json>(bt_result_); };
    h.shown_series = [this] { return std::shared_ptr<const BtRunSeries>(bt_series_); };
    h.strategy_record = [this](std::size_t row) { return strategy_record(row); };
    h.side_fitted = [this](int width) { side_fitted(width); };
    h.result_drawn = [this] { result_drawn(); };
    h.config_get = host_.config_get;
    h.config_set = host_.config_set;
    return h;
}

void BacktestPage::side_fitted(int width)
{
    bt_side_min_w_ = width;
    _bt_apply_side_width(ui_.bt_body, bt_side_min_w_);
}

} // namespace brindle
