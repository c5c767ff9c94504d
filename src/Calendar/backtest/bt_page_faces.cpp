// What the backtest page shows of itself: copies of its widgets and run
// state, and the narrow host the result views are given.
#include "Calendar/backtest/bt_page.h"

#include <QSplitter>

#include "Calendar/backtest/bt_rank_table.h"

namespace brindle {

BacktestPage::Widgets BacktestPage::widgets() const
{
    Widgets w;
    w.bt_body = bt_body_;
    w.bt_results = bt_results_;
    w.bt_param_scroll = bt_param_scroll_;
    w.bt_side = bt_side_;
    w.bt_side_lbl = bt_side_lbl_;
    w.bt_side_collapse_btn = bt_side_collapse_btn_;
    w.bt_rank = bt_rank_;
    w.bt_side_expand = bt_side_expand_;
    w.bt_side_expand_btn = bt_side_expand_btn_;
    w.bt_kline_stack = bt_kline_stack_;
    w.bt_kline_canvas = bt_kline_canvas_;
    w.bt_stk_sel = bt_stk_sel_;
    w.bt_equity_canvas = bt_equity_canvas_;
    w.bt_cmp_canvas = bt_cmp_canvas_;
    w.bt_dd_canvas = bt_dd_canvas_;
    w.bt_trade_table = bt_trade_table_;
    w.bt_help_text = bt_help_text_;
    w.bt_type = bt_type_;
    w.bt_start = bt_start_;
    w.bt_run_btn = bt_run_btn_;
    w.bt_progress = bt_progress_;
    w.bt_status = bt_status_;
    w.bt_time_vals = bt_time_vals_;
    w.bt_src_list = bt_src_list_;
    w.bt_grid_step = bt_grid_step_;
    w.bt_freq = bt_freq_;
    w.bt_data_source = bt_data_source_;
    w.bt_grid_sell_after = bt_grid_sell_after_;
    w.bt_grid_rebuild_drop = bt_grid_rebuild_drop_;
    return w;
}

BacktestPage::State BacktestPage::state() const
{
    return {bt_result_, bt_worker_};
}

BtResultViewsHost BacktestPage::result_views_host()
{
    BtResultViewsHost h;
    BtResultWidgets& w = h.widgets;
    w.side = bt_side_;
    w.rank = bt_rank_;
    w.kline_stack = bt_kline_stack_;
    w.kline_canvas = bt_kline_canvas_;
    w.stk_sel = bt_stk_sel_;
    w.equity_canvas = bt_equity_canvas_;
    w.cmp_canvas = bt_cmp_canvas_;
    w.dd_canvas = bt_dd_canvas_;
    w.trade_table = bt_trade_table_;
    w.theme.combos = {bt_type_, bt_freq_, bt_grid_mode_, bt_indicator_, bt_ind_buy_, bt_ind_sell_, bt_stk_sel_};
    w.theme.lines = {bt_capital_,          bt_fee_pct_,         bt_grid_lo_, bt_grid_hi_, bt_grid_step_, bt_grid_pos_,
                     bt_grid_ratio_range_, bt_grid_ratio_step_, bt_ind_n1_,  bt_ind_n2_,  bt_ind_level_};
    w.theme.codes = bt_codes_;
    w.theme.run = bt_run_btn_;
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
    _bt_apply_side_width(bt_body_, bt_side_min_w_);
}

} // namespace brindle
