// The result views fed through the page's completion slot: a grid result
// of three strategies over two stocks and an indicator result, against the
// texts, colours and chart data the views must give, with a quote provider
// the test holds.
#include "support/still_backtest_host.h"
#include "Calendar/backtest/bt_canvas.h"
#include "Calendar/backtest/bt_page.h"
#include "Calendar/backtest/bt_result_views.h"
#include "Calendar/backtest/bt_worker.h"
#include "Calendar/core/pending_settings.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <QThreadPool>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "support/temp_data_dir.h"

namespace brindle {
namespace {

Json views_bars_of(const char* code)
{
    Json bars = Json::array();
    const long long days[] = {20250102, 20250103, 20250106};
    double c = 10.0;
    for (long long d : days) {
        bars.push_back({{"code", code},
                        {"date", d},
                        {"open", c},
                        {"high", c + 0.5},
                        {"low", c - 0.5},
                        {"close", c + 0.2},
                        {"volume", 1000}});
        c += 0.3;
    }
    return bars;
}

Json views_per_stock(const char* code)
{
    Json trades = Json::array({
        Json::array({0, "20250102", "B", 10.0, 100, 1000.0, 5.0, 4, 100, 202501020935, 9000.0, 10000.0, 1000.0}),
        Json::array({1, "20250103", "S", 10.5, 100, 1050.0, 5.0, 10, 0, 202501031000, 10000.0, 10000.0, 0.0}),
    });
    Json intraday = {{"20250102", Json::array({Json{{"date", 202501020931}, {"close", 10.0}}})}};
    return {{"code", code},
            {"bars", views_bars_of(code)},
            {"chart_bars", views_bars_of(code)},
            {"trades", trades},
            {"intraday", intraday}};
}

Json views_grid_strategy(double grid_w, double ratio, double total, double annual, Json per)
{
    Json trades = Json::array({
        Json::array({0, "20250102", "600519", "B", 10.0, 100, 1000.0, 5.0, 202501020935, 9000.0, 10000.0, 1000.0}),
        Json::array({0, "20250102", "000001", "B", 5.0, 300, 1500.0, 5.0, 202501021000, 7500.0, 10000.0, 2500.0}),
        Json::array({1, "20250103", "600519", "B", 10.5, 100, 1050.0, 5.0, 202501031000, 6450.0, 10000.0, 3550.0}),
        Json::array({2, "20250106", "600519", "S", 11.0, 100, 1100.0, 5.0, 202501061400, 7550.0, 10000.0, 2450.0}),
    });
    return {{"per_stock", per},
            {"dates", {"20250102", "20250103", "20250106"}},
            {"equity", {10000.0, 10100.0, 10200.0}},
            {"cash_series", {9000.0, 6450.0, 7550.0}},
            {"trades", trades},
            {"cum_return", {0.0, 1.0, 2.0}},
            {"total_return", total},
            {"annual_return", annual},
            {"sharpe_ratio", 0.5},
            {"trade_count", 4},
            {"yearly_dd", Json::array({Json::array({2025, 1.5})})},
            {"params", {{"grid_w", grid_w}, {"ratio", ratio}, {"label", "网格"}}},
            {"gran", "1m"}};
}

Json views_grid_result()
{
    const Json both = Json::array({views_per_stock("600519"), views_per_stock("000001")});
    const Json second_only = Json::array({views_per_stock("000001")});
    return {{"type", "grid"},
            {"codes", {"600519", "000001"}},
            {"strategies",
             Json::array({views_grid_strategy(1.5, 50, 12.3456, -3.2, both),
                          views_grid_strategy(2.0, 30, -5.0, 4.0, second_only),
                          views_grid_strategy(1.0, 20, 1.0, 1.0, both)})},
            {"fetch_ms", 100},
            {"compute_ms", 200},
            {"total_ms", 300},
            {"n_strategies", 3}};
}

Json views_indicator_result()
{
    Json ps = views_per_stock("600519");
    ps["trades"] = Json::array({Json::array({0, "20250102", "B", 10.0, 100, 1000.0, 5.0})});
    ps["no_minute"] = true;
    ps.erase("intraday");
    return {{"type", "indicator"},
            {"codes", {"600519"}},
            {"per_stock", Json::array({ps})},
            {"dates", {"20250102", "20250103"}},
            {"equity", {10000.0, 9900.0}},
            {"trades", Json::array({Json::array({0, "2025-01-02", "600519", "B", 10.0, 100, 1000.0, 5.0})})},
            {"cum_return", {0.0, -1.0}},
            {"total_return", -1.0},
            {"annual_return", -2.0},
            {"yearly_dd", Json::array()}};
}

// Two grid strategies in the engine's own form: the first over two codes
// (with minute bars behind one), the second over one.
bt::BacktestResult views_engine_result()
{
    auto day_bars = [](double close) {
        bt::BarList bars;
        for (std::int64_t day : {20250102, 20250103}) {
            bt::BarRecord bar;
            bar.date = day;
            bar.open = bar.high = bar.low = bar.close = close;
            bars.push_back(bar);
        }
        return std::make_shared<const bt::BarList>(std::move(bars));
    };
    auto stock = [&](const std::string& code, const std::string& dir, long long shares) {
        bt::GridPerStock ps;
        ps.code = code;
        ps.chart_bars = day_bars(10.0);
        bt::GridTrade trade;
        trade.code = code;
        trade.entry = {20250103, 0, dir, 10.0, shares, 10.0 * double(shares), 5.0, shares};
        trade.dt.day = 20250103;
        trade.dt.bar_date = 20250103;
        ps.trades.push_back(trade);
        return ps;
    };
    auto strategy = [&](double grid_w, double total, std::vector<bt::GridPerStock> per_stock) {
        bt::GridStrategy s;
        s.per_stock = std::move(per_stock);
        for (std::uint32_t c = 0; c < s.per_stock.size(); ++c)
            for (std::uint32_t j = 0; j < s.per_stock[c].trades.size(); ++j)
                s.combined.push_back({c, j});
        s.dates = {20250102, 20250103};
        s.equity = {10000.0, 10000.0 * (1 + total / 100)};
        s.cash_series = {5000.0, 4000.0};
        s.cum_return = {0.0, total};
        s.total_return = total;
        s.annual_return = total * 2;
        s.sharpe_ratio = 1.5;
        s.yearly_dd = {{2025, -1.0}};
        s.params = std::make_shared<const bt::GridVariant>(bt::make_grid_variant(grid_w, 50, "等比模式"));
        s.gran = "1d";
        return s;
    };
    std::vector<bt::GridStrategy> strategies;
    strategies.push_back(strategy(1.0, 8.0, {stock("600519", "B", 100), stock("000001", "S", 300)}));
    strategies.front().per_stock.front().intraday_source = day_bars(9.0);
    strategies.push_back(strategy(2.0, 3.0, {stock("000001", "B", 200)}));
    const Json record{{"type", "grid"},
                      {"codes", {"600519", "000001"}},
                      {"strategies", Json::array()},
                      {"fetch_ms", 100},
                      {"compute_ms", 200},
                      {"total_ms", 300},
                      {"n_strategies", 2}};
    return bt::BacktestResult(record, std::move(strategies));
}

// The grid result with `n` trades in its first strategy: more than one
// slice of the trades table.
Json views_long_result(int n)
{
    Json result = views_grid_result();
    Json trades = Json::array();
    for (int i = 0; i < n; ++i)
        trades.push_back(Json::array({0, "20250102", i % 2 ? "000001" : "600519", i % 3 ? "B" : "S", 10.0, 100, 1000.0,
                                      5.0, 202501020935, 9000.0, 10000.0, 1000.0}));
    result["strategies"][0]["trades"] = std::move(trades);
    return result;
}

// The grid result with its minute bars left to the run's series.
Json views_result_without_minutes()
{
    Json result = views_grid_result();
    for (Json& strategy : result["strategies"])
        for (Json& ps : strategy["per_stock"])
            ps.erase("intraday");
    return result;
}

bt::BarRecord views_minute(std::int64_t stamp)
{
    bt::BarRecord bar;
    bar.date = stamp;
    bar.close = 10.0;
    return bar;
}

// A quote provider that answers only when the test lets it. Its gate lives
// as long as any fetch made from it: a page that goes leaves its lookup
// thread to end on its own, which may be after the fixture.
class ViewsHeldQuotes {
public:
    BtQuoteFetch fetch()
    {
        return [gate = gate_](const QStringList& keys) {
            std::unique_lock lock(gate->m);
            gate->cv.wait(lock, [&] { return gate->released; });
            QuoteMap reply;
            for (const QString& key : keys)
                if (key == QLatin1String("sh600519"))
                    reply[key].name = QStringLiteral("贵州茅台");
            return reply;
        };
    }
    void release()
    {
        std::lock_guard lock(gate_->m);
        gate_->released = true;
        gate_->cv.notify_all();
    }

private:
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        bool released = false;
    };
    std::shared_ptr<Gate> gate_ = std::make_shared<Gate>();
};

class BtResultViewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::make_still_backtest_host(host_);
        host_.config_get = [this](const std::string& key, const Json& fallback) {
            return config_.contains(key) ? config_[key] : fallback;
        };
        host_.config_set = [this](const std::string& key, const Json& value, std::function<void(std::exception_ptr)>) {
            config_[key] = value;
            ++config_writes_;
        };
        make_page();
    }
    // The page and its views as the window makes them, over config_.
    void make_page()
    {
        page_.reset();
        page_ = std::make_unique<BacktestPage>(host_);
        w_ = page_->widgets();
        auto views_owned = std::make_unique<BtResultViews>(
            page_->result_views_host(), std::make_unique<BtNameResolver>(BtWatchSource{}, quotes_.fetch()));
        views_ = views_owned.get();
        page_->set_result_slots(std::move(views_owned));
        page_->resize(1400, 800);
    }
    void TearDown() override
    {
        quotes_.release();
        page_.reset();
    }
    void done(const Json& result) { page_->_bt_on_done(std::make_shared<Json>(result)); }
    // A run's result with its bars in `series`.
    void done(const Json& result, std::shared_ptr<BtRunSeries> series)
    {
        BtRunPayload payload(result);
        payload.series_ = std::move(series);
        page_->show_payload(payload);
    }
    // The page shown at `width` on its trades tab with the grid result.
    QTableWidget* show_trades(int width)
    {
        page_->resize(width, 900);
        page_->show();
        QTabWidget* tabs = w_.bt_results;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QStringLiteral("交易明细"))
                tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        done(views_grid_result());
        return w_.bt_trade_table;
    }
    // Until the views have written every part of the shown result.
    bool wait_drawn()
    {
        return QTest::qWaitFor([this] { return !views_->drawing(); }, 10000);
    }
    QString trade_cell(int r, int c) const
    {
        const QTableWidgetItem* item = w_.bt_trade_table->item(r, c);
        return item ? item->text() : QString();
    }

    test::TempDataDir data_;
    Json config_ = Json::object();
    int config_writes_ = 0;
    ViewsHeldQuotes quotes_;
    BacktestPageHost host_;
    std::unique_ptr<BacktestPage> page_;
    BacktestPage::Widgets w_; // of page_
    BtResultViews* views_ = nullptr;
};

TEST_F(BtResultViewsTest, AGridResultFillsEveryTab)
{
    QSignalSpy current(w_.bt_rank, &QTableWidget::currentCellChanged);
    done(views_grid_result());
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("回测完成"));

    // Rank table: engine order, row 0 current after exactly one signal.
    QTableWidget* rank = w_.bt_rank;
    ASSERT_EQ(rank->rowCount(), 3);
    EXPECT_EQ(current.count(), 1);
    EXPECT_EQ(rank->currentRow(), 0);
    EXPECT_EQ(rank->item(0, 0)->text(), "1.50");
    EXPECT_EQ(rank->item(0, 2)->text(), "+12.35");
    EXPECT_EQ(rank->item(0, 3)->text(), "-3.20");
    EXPECT_EQ(rank->item(0, 2)->foreground().color(), QColor("#e53935"));
    EXPECT_EQ(rank->item(0, 3)->foreground().color(), QColor("#2e7d32"));
    EXPECT_GE(w_.bt_side->minimumWidth(), 160);

    // Trades of the shown strategy, every stock together.
    ASSERT_EQ(w_.bt_trade_table->rowCount(), 4);
    EXPECT_EQ(trade_cell(0, 1), "20250102 09:35");
    EXPECT_EQ(trade_cell(0, 6), "100");
    EXPECT_EQ(trade_cell(2, 6), "200");
    EXPECT_EQ(trade_cell(3, 6), "100");
    EXPECT_EQ(trade_cell(1, 6), "300");

    // Equity with cash and yield; drawdown bars; comparison by annual return.
    EXPECT_EQ(w_.bt_equity_canvas->title(), "资金曲线（累计+12.35% 年化-3.20%）");
    EXPECT_EQ(w_.bt_equity_canvas->extra().size(), 3u);
    EXPECT_EQ(w_.bt_equity_canvas->right_series(), (BtValues{0.0, 1.0, 2.0}));
    EXPECT_EQ(w_.bt_dd_canvas->mode(), BtChartMode::Bar);
    EXPECT_EQ(w_.bt_dd_canvas->dates(), (QStringList{"2025"}));
    EXPECT_EQ(w_.bt_cmp_canvas->mode(), BtChartMode::Bar);
    EXPECT_EQ(w_.bt_cmp_canvas->dates(), (QStringList{"网2比30", "网1比20", "网1.50比50"}));
    EXPECT_EQ(w_.bt_cmp_canvas->title(), "策略对比（按年化收益率降序）  紫线=交易次数");

    // K-line of the first stock, its name not known yet.
    EXPECT_EQ(w_.bt_stk_sel->count(), 2);
    EXPECT_EQ(w_.bt_stk_sel->itemText(0), "600519");
    EXPECT_EQ(w_.bt_kline_stack->currentIndex(), 1);
    BtCanvas* k = w_.bt_kline_canvas;
    EXPECT_EQ(k->title(), "600519  K线买卖点 (△红买 ▽绿卖)  数据颗粒：1分钟");
    EXPECT_EQ(k->stock_code(), "600519");
    EXPECT_EQ(k->gran(), "1m");
    EXPECT_TRUE(k->allow_minute());
    EXPECT_EQ(k->buy_trades().count(0), 1u);
    EXPECT_EQ(k->sell_trades().count(1), 1u);
}

// A run's strategies stay packed while the result is shown: the kept
// result holds their rank figures only, no minute bars stay behind, and
// every strategy shows as its whole record shows it.
TEST_F(BtResultViewsTest, PackedStrategiesShowAsTheirWholeRecords)
{
    bt::BacktestResult engine_result = views_engine_result();
    const std::weak_ptr<const bt::BarList> minutes =
        engine_result.strategies().front().per_stock.front().intraday_source;
    ASSERT_FALSE(minutes.expired());
    const BtRunPayload packed = bt_payload_of(std::move(engine_result));
    ASSERT_TRUE(packed.strategies_);
    ASSERT_EQ(packed.strategies_->size(), 2u);
    for (const Json& kept : (*packed.value_)["strategies"]) {
        EXPECT_FALSE(kept.contains("per_stock"));
        EXPECT_FALSE(kept.contains("trades"));
        EXPECT_TRUE(kept.contains("total_return"));
    }
    EXPECT_EQ(minutes.use_count(), 1) << "only the series holds the minute bars";
    EXPECT_EQ(packed.series_->minute_bars.size(), 1u) << "the top strategy's minute bars travel as a series";

    const auto shown = [this](int row) {
        w_.bt_rank->setCurrentCell(row, 0);
        QStringList texts{w_.bt_equity_canvas->title(), w_.bt_cmp_canvas->title(),
                          QString::number(w_.bt_trade_table->rowCount()), QString::number(w_.bt_stk_sel->count()),
                          w_.bt_kline_canvas->stock_code()};
        for (int r = 0; r < w_.bt_trade_table->rowCount(); ++r)
            for (int c = 0; c < w_.bt_trade_table->columnCount(); ++c)
                texts << trade_cell(r, c);
        return texts;
    };
    BtRunPayload whole(views_engine_result().to_json(false));
    whole.series_ = packed.series_;
    page_->show_payload(whole);
    const QStringList from_whole[] = {shown(1), shown(0)};
    page_->show_payload(packed);
    EXPECT_EQ(shown(1), from_whole[0]);
    EXPECT_EQ(shown(0), from_whole[1]);
    EXPECT_EQ(page_->strategy_record(1), views_engine_result().to_json(false)["strategies"][1]);
    EXPECT_TRUE(page_->strategy_record(2).is_null());
}

TEST_F(BtResultViewsTest, TheStockChoiceFollowsItsCodeAcrossRows)
{
    done(views_grid_result());
    w_.bt_stk_sel->setCurrentIndex(1); // 000001
    EXPECT_EQ(w_.bt_kline_canvas->stock_code(), "000001");
    w_.bt_rank->setCurrentCell(1, 0); // trades only 000001
    EXPECT_EQ(w_.bt_stk_sel->count(), 1);
    EXPECT_EQ(w_.bt_stk_sel->currentData().toString(), "000001");
    w_.bt_rank->setCurrentCell(2, 0); // both again: 000001 stays
    EXPECT_EQ(w_.bt_stk_sel->currentIndex(), 1);
    EXPECT_EQ(w_.bt_kline_canvas->stock_code(), "000001");
    // Two or more strategies: the strategy view leaves the comparison bars.
    EXPECT_EQ(w_.bt_cmp_canvas->mode(), BtChartMode::Bar);
}

TEST_F(BtResultViewsTest, NamesArriveLaterAndRelabelTheSelectorAndTitle)
{
    done(views_grid_result());
    EXPECT_EQ(w_.bt_stk_sel->itemText(0), "600519");
    w_.bt_kline_canvas->set_view(20, 0);
    QSignalSpy changed(&views_->names(), &BtNameResolver::names_changed);
    quotes_.release();
    ASSERT_TRUE(changed.wait(10000));
    EXPECT_EQ(w_.bt_stk_sel->itemText(0), "贵州茅台(600519)");
    EXPECT_EQ(w_.bt_stk_sel->itemText(1), "000001");
    EXPECT_EQ(w_.bt_kline_canvas->stock_name(), "贵州茅台(600519)");
    EXPECT_EQ(w_.bt_kline_canvas->title(), "贵州茅台(600519)  K线买卖点 (△红买 ▽绿卖)  数据颗粒：1分钟");
    EXPECT_EQ(w_.bt_kline_canvas->view_n(), 20);
}

TEST_F(BtResultViewsTest, AnIndicatorResultShowsItsOneStrategy)
{
    done(views_grid_result());
    QSignalSpy current(w_.bt_rank, &QTableWidget::currentCellChanged);
    done(views_indicator_result());
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("回测完成"));
    EXPECT_EQ(w_.bt_rank->rowCount(), 0);
    EXPECT_EQ(current.count(), 0);
    EXPECT_EQ(w_.bt_trade_table->rowCount(), 1);
    EXPECT_EQ(trade_cell(0, 1), "20250102 00:00");
    EXPECT_EQ(trade_cell(0, 9), QString(QChar(0x2014)));
    EXPECT_EQ(trade_cell(0, 11), QString(QChar(0x2014)));
    EXPECT_TRUE(w_.bt_equity_canvas->extra().empty());
    EXPECT_EQ(w_.bt_dd_canvas->mode(), BtChartMode::None);
    EXPECT_EQ(w_.bt_dd_canvas->title(), "暂无年回撤数据");
    EXPECT_EQ(w_.bt_cmp_canvas->title(), "策略累计收益曲线(%)");
    EXPECT_EQ(w_.bt_kline_canvas->title(), "600519  K线买卖点 (△红买 ▽绿卖)");
    EXPECT_FALSE(w_.bt_kline_canvas->allow_minute());
}

TEST_F(BtResultViewsTest, StoppedEmptyAndFailedRunsKeepThePreviousRendering)
{
    done(views_grid_result());
    const QString title = w_.bt_equity_canvas->title();
    const Json outcomes[] = {Json{{"stopped", true}}, Json::object(),
                             Json{{"type", "grid"}, {"error", "网格区间/比例配置无效"}}};
    for (const Json& outcome : outcomes) {
        done(outcome);
        EXPECT_EQ(w_.bt_rank->rowCount(), 3);
        EXPECT_EQ(w_.bt_equity_canvas->title(), title);
        EXPECT_EQ(w_.bt_trade_table->rowCount(), 4);
    }
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("回测失败：网格区间/比例配置无效"));
    // A figure that is no number fails the render and is reported.
    Json bad = views_grid_result();
    bad["strategies"][0]["total_return"] = "abc";
    done(bad);
    EXPECT_TRUE(w_.bt_status->text().startsWith(QStringLiteral("回测失败：")));
}

TEST_F(BtResultViewsTest, AColumnDragLaysOutAtOnceAndSavesOnce)
{
    QTableWidget* t = show_trades(2400);
    ASSERT_GT(t->viewport()->width(), 1300);
    for (int step = 0; step < 5; ++step)
        t->horizontalHeader()->resizeSection(1, t->columnWidth(1) + 10);
    EXPECT_EQ(config_writes_, 0);
    // Each step keeps the table filling its viewport, by the new ratios.
    int sum = 0;
    for (int c = 0; c < 12; ++c)
        sum += t->columnWidth(c);
    EXPECT_EQ(sum, t->viewport()->width());
    double ratio_sum = 0.0;
    for (double r : views_->trade_col_ratios())
        ratio_sum += r;
    EXPECT_NEAR(ratio_sum, 1.0, 1e-9);
    EXPECT_GT(views_->trade_col_ratios()[1], 104.0 / 1136.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return config_writes_ > 0; }, 3000));
    EXPECT_EQ(config_writes_, 1);
    EXPECT_EQ(config_["bt_trade_col_ratios"].size(), 12u);
}

// A drag still resting when the program closes is saved with the close's own
// saves, not left to its timer, which the process's end does not wait for.
TEST_F(BtResultViewsTest, TheCloseFlushesADragStillResting)
{
    QTableWidget* t = show_trades(2400);
    t->horizontalHeader()->resizeSection(2, t->columnWidth(2) + 30);
    const std::vector<double> dragged = views_->trade_col_ratios();
    EXPECT_EQ(config_writes_, 0);
    flush_pending_settings();
    EXPECT_EQ(config_writes_, 1) << "saved in the flush itself";
    EXPECT_EQ(config_["bt_trade_col_ratios"], Json(dragged));
    flush_pending_settings();
    EXPECT_EQ(config_writes_, 1) << "the drag's timer was stopped: nothing is left to save";
}

// The stored column ratios are taken only when all twelve are numbers;
// each is raised to at least 0.01.
TEST_F(BtResultViewsTest, StoredTradeColumnRatiosAreTakenOnlyWhenAllTwelveAreNumbers)
{
    Json ratios = Json::array();
    for (int i = 0; i < 12; ++i)
        ratios.push_back(i == 3 ? 0.0 : (i == 4 ? -1.0 : 2.0));
    config_["bt_trade_col_ratios"] = ratios;
    make_page();
    ASSERT_EQ(views_->trade_col_ratios().size(), 12u);
    EXPECT_EQ(views_->trade_col_ratios()[3], 0.01);
    EXPECT_EQ(views_->trade_col_ratios()[4], 0.01);
    EXPECT_EQ(views_->trade_col_ratios()[0], 2.0);

    const Json broken[] = {Json::array({1, 2, 3}), Json("x"), Json::array({1, 1, 1, 1, 1, "a", 1, 1, 1, 1, 1, 1})};
    for (const Json& b : broken) {
        config_["bt_trade_col_ratios"] = b;
        make_page();
        ASSERT_EQ(views_->trade_col_ratios().size(), 12u) << b.dump();
        EXPECT_DOUBLE_EQ(views_->trade_col_ratios()[0], 56.0 / 1136.0) << b.dump();
    }
}

// Widening and narrowing the window keeps the columns filling the table's
// new width, not the width it had before.
TEST_F(BtResultViewsTest, TheTradeColumnsFollowAWindowResize)
{
    QTableWidget* t = show_trades(1600);
    for (const int width : {2400, 1800, 2200}) {
        page_->resize(width, 900);
        QCoreApplication::processEvents();
        int sum = 0;
        for (int c = 0; c < 12; ++c)
            sum += t->columnWidth(c);
        EXPECT_EQ(sum, t->viewport()->width()) << width;
    }
}

// A long trade list is written a slice per loop turn; the run counts as
// finished ("回测完成", timings) once the last row is in.
TEST_F(BtResultViewsTest, ALongTradeListIsWrittenOverSeveralLoopTurns)
{
    done(views_long_result(5000));
    QTableWidget* t = w_.bt_trade_table;
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("正在绘制结果…"));
    EXPECT_EQ(w_.bt_time_vals.at("total")->text(), QStringLiteral("—"));
    ASSERT_EQ(t->rowCount(), 5000);
    EXPECT_EQ(t->item(4999, 0), nullptr);
    ASSERT_TRUE(wait_drawn());
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("回测完成"));
    EXPECT_NE(w_.bt_time_vals.at("total")->text(), QStringLiteral("—"));
    EXPECT_EQ(trade_cell(4999, 0), "5000");
    // The holding runs on across slices: 600519 trades every other row.
    EXPECT_EQ(trade_cell(4998, 2), "600519");
    int held = 0;
    for (int i = 0; i < 5000; i += 2)
        held += i % 3 ? 100 : -100;
    EXPECT_EQ(trade_cell(4998, 6), QString::number(held));
    // The next result's rows never show beside the ones it replaces.
    done(views_long_result(5000));
    EXPECT_EQ(t->item(4999, 0), nullptr);
    ASSERT_TRUE(wait_drawn());
}

// A new result while the previous one is still being written shows only
// the new one, and the previous result is freed on a pool thread.
TEST_F(BtResultViewsTest, ANewResultDuringPendingSlicesReplacesTheOldOne)
{
    struct FreedOn {
        std::mutex m;
        std::thread::id thread;
    };
    auto freed = std::make_shared<FreedOn>();
    page_->_bt_on_done(std::shared_ptr<Json>(new Json(views_long_result(5000)), [freed](const Json* j) {
        std::lock_guard<std::mutex> lock(freed->m);
        freed->thread = std::this_thread::get_id();
        delete j;
    }));
    ASSERT_TRUE(views_->drawing());
    done(views_grid_result());
    ASSERT_TRUE(wait_drawn());
    EXPECT_EQ(w_.bt_trade_table->rowCount(), 4);
    EXPECT_EQ(trade_cell(3, 0), "4");
    EXPECT_EQ(trade_cell(0, 1), "20250102 09:35");
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("回测完成"));
    QThreadPool::globalInstance()->waitForDone();
    std::lock_guard<std::mutex> lock(freed->m);
    EXPECT_NE(freed->thread, std::thread::id());
    EXPECT_NE(freed->thread, std::this_thread::get_id());
}

// The run's minute bars reach the K-line sorted by day from a pool thread;
// a stock chosen before they land keeps its own (none here).
TEST_F(BtResultViewsTest, MinuteBarsArriveLaterForTheStockStillShown)
{
    const auto series_with_minutes = [] {
        auto series = std::make_shared<BtRunSeries>();
        series->minute_bars["600519"] = std::make_shared<const bt::BarList>(
            bt::BarList{views_minute(202501020931), views_minute(202501020932), views_minute(202501030931)});
        return series;
    };
    BtCanvas* k = w_.bt_kline_canvas;
    done(views_result_without_minutes(), series_with_minutes());
    ASSERT_TRUE(wait_drawn());
    ASSERT_EQ(k->intraday_map().day_count(), 2u);
    EXPECT_EQ(k->intraday_map().day("20250102").size(), 2u);
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("回测完成"));

    done(views_result_without_minutes(), series_with_minutes());
    w_.bt_stk_sel->setCurrentIndex(1); // 000001, before the sort lands
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_TRUE(wait_drawn());
    QCoreApplication::processEvents();
    EXPECT_EQ(k->stock_code(), "000001");
    EXPECT_TRUE(k->intraday_map().empty());
    EXPECT_EQ(w_.bt_status->text(), QStringLiteral("回测完成"));
}

// Closing the page with slices and a minute sort pending: nothing reaches
// the gone page, and the sort still gives its bars back.
TEST_F(BtResultViewsTest, ThePageGoesWithPartsStillComing)
{
    auto freed = std::make_shared<std::atomic<bool>>(false);
    bt::BarList minutes;
    for (int i = 0; i < 200000; ++i)
        minutes.push_back(views_minute(202501020931 + 10000LL * (i / 240) + i % 240));
    auto series = std::make_shared<BtRunSeries>();
    series->minute_bars["600519"] =
        bt::SharedBars(new bt::BarList(std::move(minutes)), [freed](const bt::BarList* bars) {
            delete bars;
            *freed = true;
        });
    Json result = views_long_result(5000);
    for (Json& ps : result["strategies"][0]["per_stock"])
        ps.erase("intraday");
    done(result, std::move(series)); // the page holds the only series
    ASSERT_TRUE(views_->drawing());
    page_.reset();
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(QTest::qWaitFor([&] { return freed->load(); }, 2000));
}

} // namespace
} // namespace brindle
