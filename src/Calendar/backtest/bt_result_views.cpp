#include "Calendar/backtest/bt_result_views.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QPromise>
#include <QThreadPool>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <limits>

#include "Calendar/backtest/bt_canvas.h"
#include "Calendar/backtest/bt_kline_data.h"
#include "Calendar/backtest/bt_page_theme.h"
#include "Calendar/backtest/bt_pool_free.h"
#include "Calendar/backtest/bt_rank_table.h"
#include "Calendar/backtest/bt_record_values.h"
#include "Calendar/backtest/bt_strategy_charts.h"
#include "Calendar/backtest/bt_table_inks.h"
#include "Calendar/backtest/bt_trade_col_apply.h"
#include "Calendar/backtest/bt_trade_col_layout.h"
#include "Calendar/backtest/bt_trades_fill.h"
#include "Calendar/backtest/bt_worker.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/pending_settings.h"
#include "Calendar/core/skin_inks.h"
#include "Calendar/core/widgets/table_items.h"
#include "Calendar/core/safe_slot.h"

namespace brindle {

namespace {

// The trades table is written for this long per event-loop turn, well
// inside a frame, in steps of a few rows between looks at the clock.
constexpr qint64 kTradeSliceNs = 8'000'000;
constexpr int kTradeRowsPerStep = 64;

BtTradeCell bt_views_cell(const Json& v)
{
    if (v.is_number_integer())
        return static_cast<long long>(v.get<std::int64_t>());
    if (v.is_number_float())
        return v.get<double>();
    if (v.is_string())
        return v.get<std::string>();
    return std::monostate{};
}

std::vector<BtTradeRow> bt_views_trade_rows(const std::vector<MappedTrade>& mapped)
{
    std::vector<BtTradeRow> rows;
    rows.reserve(mapped.size());
    for (const MappedTrade& m : mapped) {
        rows.push_back({static_cast<long long>(m.bar_index), m.date_key.toStdString(), m.direction.toStdString(),
                        bt_views_cell(m.price), bt_views_cell(m.shares),
                        m.intraday_index ? BtTradeCell(*m.intraday_index) : BtTradeCell(std::monostate{}),
                        bt_views_cell(m.time_stamp)});
    }
    return rows;
}

std::vector<BtBarMeta> bt_views_meta(const std::vector<BtBarEntry>& entries)
{
    std::vector<BtBarMeta> meta;
    meta.reserve(entries.size());
    for (const BtBarEntry& e : entries)
        meta.push_back({e.name, e.annual, e.trade, e.dd});
    return meta;
}

const Json& bt_views_no_stocks()
{
    static const Json empty = Json::array();
    return empty;
}

QStringList bt_views_codes(const Json& per_stock)
{
    QStringList codes;
    if (per_stock.is_array())
        for (const Json& ps : per_stock)
            codes << bt_value_text(bt_member(ps, "code"));
    return codes;
}

} // namespace

Json bt_views_rank_record(const Json& strategy)
{
    Json out = Json::object();
    for (const char* key : {"params", "total_return", "annual_return", "sharpe_ratio", "trade_count"}) {
        const Json& v = bt_member(strategy, key);
        if (!strategy.is_object() || !strategy.contains(key))
            continue;
        out[key] = v;
    }
    return out;
}

BtResultViews::BtResultViews(BtResultViewsHost host, std::unique_ptr<BtNameResolver> names)
    : host_(std::move(host)), names_(std::move(names)), trade_min_w_(bt_trade_min_widths()),
      trade_col_ratios_(
          bt_trade_ratios_from_config(host_.config_get ? host_.config_get("bt_trade_col_ratios", nullptr) : Json())),
      trade_content_min_w_(trade_min_w_)
{
    if (!names_)
        names_ = std::make_unique<BtNameResolver>();
    connect(names_.get(), &BtNameResolver::names_changed, this,
            safe_slot(QStringLiteral("BtResultViews.relabel_stocks"), [this] { relabel_stocks(); }));
    ratio_save_timer_ = new QTimer(this);
    ratio_save_timer_->setSingleShot(true);
    ratio_save_timer_->setInterval(300);
    connect(ratio_save_timer_, &QTimer::timeout, this,
            safe_slot(QStringLiteral("BtResultViews.save_col_ratios"), [this] { save_col_ratios(); }));
    trades_slice_timer_ = new QTimer(this);
    trades_slice_timer_->setSingleShot(true);
    trades_slice_timer_->setInterval(0);
    connect(trades_slice_timer_, &QTimer::timeout, this,
            safe_slot(QStringLiteral("BtResultViews.fill_trades_slice"), [this] { fill_trades_slice(); }));
    minutes_watcher_ = new QFutureWatcher<MinutesByDay>(this);
    connect(minutes_watcher_, &QFutureWatcher<MinutesByDay>::finished, this,
            safe_slot(QStringLiteral("BtResultViews.on_minutes_sorted"), [this] { on_minutes_sorted(); }));
    // A drag just before the close still reaches config.json: the close
    // writes it with its own saves.
    pending_ratios_ = std::make_unique<PendingSetting>([this] {
        if (ratio_save_timer_->isActive()) {
            ratio_save_timer_->stop();
            save_col_ratios();
        }
    });
}

BtResultViews::~BtResultViews()
{
    // A sort still running answers nobody; its bars are freed where it ends.
    minutes_watcher_->disconnect(this);
}

bool BtResultViews::drawing() const
{
    return trades_fill_ || minutes_job_gen_ != 0;
}

void BtResultViews::tell_page_if_drawn()
{
    if (!drawing())
        host_.result_drawn();
}

// --- dispatch ---

void BtResultViews::render_result(const Json& result)
{
    const Json& type = bt_member(result, "type");
    if (!result.is_object())
        throw std::invalid_argument("回测结果不是记录");
    if (type == "grid")
        _bt_render_grid(result);
    else if (type == "indicator")
        _bt_render_indicator(result);
}

void BtResultViews::_bt_render_indicator(const Json& res)
{
    strategies_ = Json::array();
    QTableWidget* rank = w_.rank;
    if (rank) {
        const bool was = rank->blockSignals(true);
        release_table_items(rank);
        rank->blockSignals(was);
    }
    const Json& codes = bt_member(res, "codes");
    strategy_owner_ = host_.shown_result();
    _show_strategy(res, codes.is_null() ? Json::array() : codes, true);
}

void BtResultViews::rank_cell_changed(int row, int, int, int)
{
    _bt_on_rank(row);
}

void BtResultViews::_bt_on_rank(std::optional<int> row)
{
    const Json& list = strategies_;
    const std::shared_ptr<const Json> result = host_.shown_result();
    if (!row || *row < 0 || !list.is_array() || *row >= static_cast<int>(list.size()) || !result)
        return;
    // The trades table is written in slices from this record, so it is
    // held until the last row is in.
    strategy_owner_ = std::make_shared<const Json>(host_.strategy_record(static_cast<std::size_t>(*row)));
    const Json& codes = bt_member(*result, "codes");
    _show_strategy(*strategy_owner_, codes.is_null() ? Json::array() : codes);
}

// --- rank table and side panel ---

void BtResultViews::_bt_render_grid(const Json& res)
{
    // The rank keeps what the table and the comparison chart read; a row's
    // whole record is read from the stored result when it is shown.
    const Json& strategies = bt_member(res, "strategies");
    strategies_ = Json::array();
    if (strategies.is_array())
        for (const Json& s : strategies)
            strategies_.push_back(bt_views_rank_record(s));
    const int selected = bt_fill_rank_table(w_.rank, strategies_);
    // Emptied above, so this always changes the current cell: its one
    // signal shows the selected strategy before the panel is fitted.
    if (selected >= 0)
        w_.rank->setCurrentCell(selected, 0);
    fit_rank_width();
    _bt_render_cmp_chart();
}

void BtResultViews::fit_rank_width()
{
    if (const std::optional<int> width = bt_fit_rank_width(w_.rank, w_.side))
        host_.side_fitted(*width);
}

// --- strategy view ---

void BtResultViews::_show_strategy(const Json& strategy, const Json&, bool)
{
    const Json& per_stock_raw = bt_member(strategy, "per_stock");
    const Json& gran = bt_member(strategy, "gran");
    gran_ = json_truthy(gran) ? bt_value_text(gran) : QString();

    _bt_fill_trades(bt_member(strategy, "trades"));

    const Json& equity_raw = bt_member(strategy, "equity");
    const Json equity = json_truthy(equity_raw) ? equity_raw : Json::array();
    if (BtCanvas* c = w_.equity_canvas) {
        BtLineBarOptions opts;
        opts.title = bt_equity_title(bt_figure(strategy, "total_return"), bt_figure(strategy, "annual_return"));
        opts.extra = bt_series_from_json(bt_member(strategy, "cash_series"));
        opts.right_series = bt_yield_series(equity);
        c->set_data(BtChartMode::Line, bt_texts_from_json(bt_member(strategy, "dates")), bt_series_from_json(equity),
                    std::move(opts));
    }
    _render_drawdown(bt_member(strategy, "yearly_dd"), w_.dd_canvas);
    const Json& ranked = strategies_;
    if (w_.cmp_canvas && (!ranked.is_array() || ranked.size() <= 1)) {
        BtLineBarOptions opts;
        opts.title = QStringLiteral("策略累计收益曲线(%)");
        w_.cmp_canvas->set_data(BtChartMode::Line, bt_texts_from_json(bt_member(strategy, "dates")),
                                bt_series_from_json(bt_member(strategy, "cum_return")), std::move(opts));
    }

    // The selector's list keeps no minute bars: the run's minute detail is
    // released right after the first showing, and later switches find none.
    const Json& per_stock = per_stock_raw.is_array() ? per_stock_raw : bt_views_no_stocks();
    bt_free_on_pool(std::exchange(kline_list_, Json::array()));
    for (const Json& ps : per_stock) {
        kline_list_.push_back(ps);
        if (kline_list_.back().is_object())
            kline_list_.back().erase("intraday");
    }
    QComboBox* sel = w_.stk_sel;
    const QStringList codes = bt_views_codes(per_stock);
    QString previous;
    bool had_previous = false;
    if (sel && sel->currentIndex() >= 0) {
        previous = sel->currentData().toString();
        had_previous = true;
    }
    if (sel) {
        const bool was = sel->blockSignals(true);
        sel->clear();
        if (!codes.isEmpty()) {
            QHash<QString, QString> names;
            try {
                names = names_->_bt_resolve_names(codes);
            } catch (...) {
                _log_exc(QStringLiteral("BtResultViews._show_strategy"));
                names.clear();
            }
            for (const QString& code : codes)
                sel->addItem(_bt_stock_label(code, names.value(code)), code);
        }
        sel->blockSignals(was);
    }
    int index = -1;
    if (sel && !codes.isEmpty()) {
        int restore = had_previous ? sel->findData(previous) : -1;
        if (restore < 0)
            restore = 0;
        sel->setCurrentIndex(restore); // signals on: a change redraws through the page's handler
        index = sel->currentIndex();
    }
    if (index >= 0 && index < static_cast<int>(per_stock.size()))
        render_kline(per_stock[static_cast<std::size_t>(index)]);
    else if (w_.kline_stack)
        w_.kline_stack->setCurrentIndex(0);
}

void BtResultViews::_render_drawdown(const Json& dd, BtCanvas* canvas)
{
    if (!canvas)
        return;
    if (!dd.is_array() || dd.empty()) {
        canvas->clear_chart(QStringLiteral("暂无年回撤数据"));
        return;
    }
    BtBarChartData bars = bt_drawdown_bars(dd);
    BtLineBarOptions opts;
    opts.title = QStringLiteral("年最大回撤(%)");
    opts.ylabel = QStringLiteral("回撤%");
    opts.bar_meta = bt_views_meta(bars.meta);
    canvas->set_data(BtChartMode::Bar, std::move(bars.labels), std::move(bars.values), std::move(opts));
}

void BtResultViews::_bt_render_cmp_chart()
{
    const Json& strategies = strategies_;
    if (!w_.cmp_canvas || !strategies.is_array() || strategies.empty())
        return;
    BtBarChartData bars = bt_comparison_bars(strategies);
    BtLineBarOptions opts;
    opts.title = QStringLiteral("策略对比（按年化收益率降序）  紫线=交易次数");
    opts.line2 = std::move(bars.line2);
    opts.bar_meta = bt_views_meta(bars.meta);
    w_.cmp_canvas->set_data(BtChartMode::Bar, std::move(bars.labels), std::move(bars.values), std::move(opts));
}

// --- K-line of one stock ---

void BtResultViews::stock_switched(int row)
{
    if (row < 0 || !kline_list_.is_array() || row >= static_cast<int>(kline_list_.size()))
        return;
    render_kline(kline_list_[static_cast<std::size_t>(row)]);
}

void BtResultViews::render_kline(const Json& ps)
{
    BtCanvas* canvas = w_.kline_canvas;
    QStackedWidget* stack = w_.kline_stack;
    const std::string code_key = bt_value_text(bt_member(ps, "code")).toStdString();
    const std::shared_ptr<const BtRunSeries> series_owner = host_.shown_series();
    const BtRunSeries* series = series_owner.get();
    const auto series_bars = [&code_key](const std::map<std::string, bt::SharedBars>& by_code) {
        const auto it = by_code.find(code_key);
        return it == by_code.end() || !it->second ? bt::BarList() : *it->second;
    };
    bt::BarList bars = bt_bars_from_json(bt_kline_chart_bars(ps));
    if (bars.empty() && series)
        bars = series_bars(series->chart_bars);
    if (bars.empty() || !canvas) {
        if (stack)
            stack->setCurrentIndex(0);
        return;
    }
    const std::vector<MappedTrade> mapped = bt_map_trades(bars, bt_member(ps, "trades"));
    const QString code = bt_value_text(bt_member(ps, "code"));
    QString name;
    try {
        name = names_->_bt_resolve_names({code}).value(code);
    } catch (...) {
        _log_exc(QStringLiteral("BtResultViews.render_kline"));
        name.clear();
    }
    const QString label = _bt_stock_label(code, name);
    canvas->set_stock_code(code);
    canvas->set_stock_name(label);
    canvas->set_gran(gran_);
    canvas->set_candle_bars(std::move(bars), bt_views_trade_rows(mapped), bt_kline_title(label, gran_));
    // Any minute sort still running belongs to an earlier drawing.
    ++minutes_gen_;
    minutes_job_gen_ = 0;
    if (series && !bt_member(ps, "intraday").is_object()) {
        bt_free_on_pool(canvas->exchange_intraday_map({}));
        const auto it = series->minute_bars.find(code_key);
        if (it != series->minute_bars.end() && it->second && !it->second->empty())
            sort_minutes_later(it->second);
    } else {
        bt_free_on_pool(
            canvas->exchange_intraday_map(BtIntradayBars(bt_intraday_from_json(bt_member(ps, "intraday")))));
    }
    canvas->set_ind_data(bt_display_from_json(bt_member(ps, "ind_display")));
    canvas->set_allow_minute(!json_truthy(bt_member(ps, "no_minute")));
    kline_code_ = code;
    if (stack)
        stack->setCurrentIndex(1);
}

void BtResultViews::relabel_stocks()
{
    if (QComboBox* sel = w_.stk_sel) {
        for (int i = 0; i < sel->count(); ++i) {
            const QString code = sel->itemData(i).toString();
            sel->setItemText(i, _bt_stock_label(code, names_->cached_name(code)));
        }
    }
    // The K-line title names the stock too: redraw it in the same window.
    BtCanvas* canvas = w_.kline_canvas;
    QComboBox* sel = w_.stk_sel;
    if (!canvas || !sel || kline_code_.isEmpty() || canvas->stock_name() != kline_code_)
        return;
    const int index = sel->currentIndex();
    const Json& list = kline_list_;
    if (index < 0 || !list.is_array() || index >= static_cast<int>(list.size()))
        return;
    const Json& ps = list[static_cast<std::size_t>(index)];
    if (bt_value_text(bt_member(ps, "code")) != kline_code_ || names_->cached_name(kline_code_).isEmpty())
        return;
    // Same stock: only the heading changes; its window and minute bars stay.
    const QString label = _bt_stock_label(kline_code_, names_->cached_name(kline_code_));
    canvas->set_stock_name(label);
    canvas->set_title(bt_kline_title(label, gran_));
}

void BtResultViews::sort_minutes_later(bt::SharedBars bars)
{
    minutes_job_gen_ = minutes_gen_;
    auto promise = std::make_shared<QPromise<MinutesByDay>>();
    minutes_watcher_->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, bars = std::move(bars)]() mutable {
        promise->start();
        try {
            promise->addResult(BtIntradayBars(*bars));
        } catch (const std::exception&) {
            // Out of memory: the candles show without minute detail.
            _log_exc(QStringLiteral("BtResultViews.sort_minutes_later"));
        }
        // The page may have given its own copy back: the last one goes here.
        bars.reset();
        promise->finish();
    });
}

void BtResultViews::on_minutes_sorted()
{
    QFuture<MinutesByDay> future = minutes_watcher_->future();
    if (minutes_job_gen_ == 0 || minutes_job_gen_ != minutes_gen_) {
        // Another stock is shown since; its drawing may have been the last.
        if (future.resultCount() > 0)
            bt_free_on_pool(future.takeResult());
        tell_page_if_drawn();
        return;
    }
    minutes_job_gen_ = 0;
    if (future.resultCount() > 0 && w_.kline_canvas)
        bt_free_on_pool(w_.kline_canvas->exchange_intraday_map(future.takeResult()));
    tell_page_if_drawn();
}

// --- trades table and its column widths ---

void BtResultViews::_bt_fill_trades(const Json& trades)
{
    trades_fill_.reset();
    trades_slice_timer_->stop();
    QTableWidget* table = w_.trade_table;
    if (!table)
        return;
    // The records live in the shown strategy's record, kept until the last
    // row is written; records from anywhere else are written at once. The
    // previous rows go first so that none shows beside the new ones.
    bt_free_on_pool(std::exchange(trades_source_, strategy_owner_));
    table->setRowCount(0);
    trades_fill_ = std::make_unique<BtTradesFill>(table, trades);
    if (!trades_source_)
        trades_fill_->fill_rows(std::numeric_limits<int>::max());
    fill_trades_slice();
}

void BtResultViews::fill_trades_slice()
{
    if (!trades_fill_)
        return;
    QElapsedTimer slice;
    slice.start();
    bool finished = false;
    while (!(finished = trades_fill_->fill_rows(kTradeRowsPerStep)) && slice.nsecsElapsed() < kTradeSliceNs) { }
    if (!finished) {
        trades_slice_timer_->start();
        return;
    }
    const std::vector<int> widths = trades_fill_->widths();
    trades_fill_.reset();
    bt_free_on_pool(std::exchange(trades_source_, nullptr));
    _bt_fit_trade_columns(widths);
    tell_page_if_drawn();
}

void BtResultViews::_bt_fit_trade_columns(const std::vector<int>& widths)
{
    const int n = w_.trade_table ? w_.trade_table->columnCount() : 0;
    trade_content_min_w_ = bt_trade_content_floors(widths, n);
    apply_trade_col_widths();
}

void BtResultViews::apply_trade_col_widths()
{
    bt_apply_trade_col_widths(w_.trade_table, trade_col_ratios_, trade_content_min_w_, trade_min_w_, trade_resizing_);
}

void BtResultViews::on_trade_col_resized(int, int, int)
{
    if (trade_resizing_)
        return;
    try {
        trade_col_ratios_ = bt_trade_col_ratios_now(w_.trade_table);
        // The drag keeps laying out at once; the file is written once it rests.
        ratio_save_timer_->start();
        apply_trade_col_widths();
    } catch (const std::exception&) {
        // A failed step of a drag leaves the widths as they are.
        _log_exc(QStringLiteral("BtResultViews.on_trade_col_resized"));
    }
}

void BtResultViews::save_col_ratios()
{
    if (!host_.config_set)
        return;
    // Column widths are a layout preference, like the window's size: a
    // failed save is logged once, the widths hold for this run.
    const auto not_saved = [](std::exception_ptr error) {
        _log_exc_once(QStringLiteral("_bt_on_trade_col_resized"), error);
    };
    try {
        host_.config_set("bt_trade_col_ratios", Json(trade_col_ratios_), not_saved);
    } catch (...) {
        not_saved(std::current_exception());
    }
}

// --- theme ---

void BtResultViews::apply_theme()
{
    QString accent = QStringLiteral("#000000");
    QString run_ink;
    QColor page_ground;
    try {
        if (host_.config_get) {
            const auto& get = host_.config_get;
            accent = bt_accent_color_name(get("title_text_color", Json("")));
            const Json bg_name = get("window_bg_color", Json("#f0f0f0"));
            const Json alpha = get("window_alpha", Json(200));
            QColor bg(bg_name.is_string() ? QString::fromStdString(bg_name.get<std::string>()) : QString());
            if (bg.isValid() && alpha.is_number_integer()) {
                bg.setAlpha(std::clamp(alpha.get<int>(), 0, 255));
                run_ink = contrast_text_over(bg, QColor(accent)).name();
                page_ground = bg;
            }
        }
    } catch (...) {
        _log_exc(QStringLiteral("BtResultViews.apply_theme"));
        accent = QStringLiteral("#000000");
    }
    _bt_apply_theme(w_.theme, accent, run_ink);
    // The tables' red and green figures and their rows read on the page as it is.
    if (page_ground.isValid())
        for (QTableWidget* table : {w_.rank, w_.trade_table})
            bt_apply_table_inks(table, page_ground, QColor(run_ink));
}

} // namespace brindle

#include "moc_bt_result_views.cpp"
