#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "bt_core/classic_indicators.h"
#include "bt_core/exact_numbers.h"
#include "bt_core/engine_tables.h"
#include "bt_core/indicator_display.h"
#include "bt_core/indicator_trade.h"
#include "bt_core/signal_templates.h"

namespace brindle::bt {
namespace {

struct Prices {
    Series close, high, low;
};

Prices wave(int n = 150)
{
    Prices p;
    for (int i = 0; i < n; ++i) {
        const double c = 20.0 + 4.0 * std::sin(i / 7.0) + 0.02 * i;
        p.close.push_back(c);
        p.high.push_back(c + 0.4);
        p.low.push_back(c - 0.4);
    }
    return p;
}

int count_ones(const Signals& s)
{
    return static_cast<int>(std::count(s.begin(), s.end(), 1));
}

TEST(SignalTemplates, FallBacksAndFamilies)
{
    const Prices p = wave();
    const SignalLists classic = compute_indicator("RSI", p.close, p.high, p.low);
    const SignalLists both_empty = indicator_signals_cond("RSI", p.close, p.high, p.low);
    EXPECT_EQ(both_empty.buy, classic.buy);
    EXPECT_EQ(both_empty.sell, classic.sell);

    const SignalLists mixed = indicator_signals_cond("RSI", p.close, p.high, p.low, "默认(随指标类型)", "MACD死叉");
    EXPECT_EQ(mixed.buy, classic.buy);
    EXPECT_EQ(mixed.sell, _cross_down(_sma_series(p.close, 5), _sma_series(p.close, 20)))
        << "with type RSI a cross template compares the N1 and N2 averages of the closes";

    // Each of the nine templates reaches its family on either side for
    // every indicator type; the template text alone decides the test.
    for (std::string_view type : INDICATOR_TYPES) {
        const std::string name(type);
        for (std::size_t t = 1; t < IND_BUY_TEMPLATES.size(); ++t) {
            const std::string buy_tpl(IND_BUY_TEMPLATES[t]);
            const std::string sell_tpl(IND_SELL_TEMPLATES[t]);
            const SignalLists as_buy = indicator_signals_cond(name, p.close, p.high, p.low, buy_tpl, sell_tpl);
            const SignalLists swapped = indicator_signals_cond(name, p.close, p.high, p.low, sell_tpl, buy_tpl);
            EXPECT_EQ(as_buy.buy, swapped.sell) << name << " " << buy_tpl;
            EXPECT_EQ(as_buy.sell, swapped.buy) << name << " " << sell_tpl;
            EXPECT_EQ(as_buy.buy.size(), p.close.size());
            EXPECT_EQ(as_buy.buy[0], 0);
        }
        const SignalLists golden = indicator_signals_cond(name, p.close, p.high, p.low, "MACD金叉", "KDJ金叉");
        EXPECT_EQ(golden.buy, golden.sell) << "the indicator named in a template is never consulted";
    }

    // Level families on a series we can read: type RSI over p(N1 = 5), L = 30.
    const Series r = rsi(p.close, 5);
    const SignalLists level = indicator_signals_cond("RSI", p.close, p.high, p.low, "超卖上穿水平线L", "RSI超买回落");
    for (std::size_t i = 1; i < p.close.size(); ++i) {
        EXPECT_EQ(level.buy[i], r[i - 1] <= 30 && r[i] > 30 ? 1 : 0) << i;
        EXPECT_EQ(level.sell[i], r[i - 1] >= 30 && r[i] < r[i - 1] ? 1 : 0) << i;
    }
    EXPECT_GT(count_ones(level.sell), 0);

    // KDJ with "KDJ金叉": K against its own N2-bar average, not the D line.
    const Series k = kdj(p.close, p.high, p.low).k;
    EXPECT_EQ(indicator_signals_cond("KDJ", p.close, p.high, p.low, "KDJ金叉", "").buy,
              _cross_up(k, _sma_series(k, 20)));
    // N1 = 7.9: RSI period 7.
    const Series r7 = rsi(p.close, 7);
    const SignalLists n1 = indicator_signals_cond("RSI", p.close, p.high, p.low, "超卖上穿水平线L", "", 7.9, 20, 30);
    for (std::size_t i = 1; i < p.close.size(); ++i)
        ASSERT_EQ(n1.buy[i], r7[i - 1] <= 30 && r7[i] > 30 ? 1 : 0);

    EXPECT_EQ(count_ones(indicator_signals_cond("RSI", p.close, p.high, p.low, "随便", "").buy), 0);
    EXPECT_TRUE(indicator_signals_cond("RSI", {}, {}, {}, "MA金叉", "").buy.empty());
    EXPECT_THROW(indicator_signals_cond("CCI", p.close, {}, {}, "MA金叉", "MA死叉"), std::out_of_range)
        << "the level series is computed even when unused";
}

TEST(IndicatorDisplay, LabelsAndFallbacks)
{
    const Prices p = wave(60);
    const auto label = [&](const char* type, std::optional<double> n1, std::optional<double> n2) {
        return indicator_display_series(type, p.close, p.high, p.low, n1, n2, 30.0)->label;
    };
    EXPECT_EQ(label("MACD", 5, 20), "MACD(5,20,9)");
    EXPECT_EQ(label("MACD", 26, 12), "MACD(12,26,9)");
    EXPECT_EQ(label("MACD", 12, 12), "MACD(12,26,9)");
    EXPECT_EQ(label("BOLL", 5, 30), "BOLL(30,2)");
    EXPECT_EQ(label("BOLL", 5, 300), "BOLL(20,2)");
    EXPECT_EQ(label("RSI", 300, 20), "RSI(14)");
    EXPECT_EQ(label("BIAS", 300, 20), "BIAS(6)");
    EXPECT_EQ(label("MA金叉", 300, 20), "MA(300,20)");
    EXPECT_EQ(label("RSI", 1, 20), "RSI(14)");
    EXPECT_EQ(label("MA死叉", 1, 20), "MA(5,20)");
    EXPECT_EQ(label("RSI", 0, 20), "RSI(5)");
    EXPECT_EQ(label("RSI", std::nullopt, 20), "RSI(5)");
    EXPECT_EQ(label("RSI", 0.5, 20), "RSI(5)");
    EXPECT_EQ(label("RSI", 3.9, 20), "RSI(3)");
    EXPECT_EQ(label("RSI", -4, 20), "RSI(5)");
    EXPECT_EQ(label("KDJ", 3, 4), "KDJ(9,3,3)");
    EXPECT_EQ(label("Macd", 5, 20), "MA(5,20)");
    EXPECT_FALSE(indicator_display_series("MACD", {}, {}, {}));
    EXPECT_THROW(indicator_display_series("RSI", p.close, p.high, p.low, INFINITY, 20, 30), std::invalid_argument);

    const auto macd_display = indicator_display_series("MACD", p.close, p.high, p.low, 5, 20, 30.0);
    EXPECT_EQ(macd_display->hist, macd(p.close, 5, 20, 9).hist);
    const nlohmann::ordered_json record = display_to_json(*macd_display);
    EXPECT_EQ(record["sub"][1][0], "DEA");
    EXPECT_EQ(record["sub"][1][2], "#f9a825");
    EXPECT_EQ(record["refs"].dump(), R"([[0.0,"#cccccc","0"]])");
    const auto cci_display = indicator_display_series("CCI", p.close, p.high, p.low, 5, 20, 0.0);
    EXPECT_EQ(display_to_json(*cci_display)["refs"].dump(),
              R"([[0.0,"#e0e0e0","L"],[-0.0,"#e0e0e0","-L"],[0.0,"#cccccc","0"]])");
    const auto rsi_display = indicator_display_series("RSI", p.close, p.high, p.low, 5, 20, 80.0);
    EXPECT_EQ(rsi_display->refs[1].value, 20.0);
}

SharedBars daily_bars(const std::vector<double>& closes)
{
    auto bars = std::make_shared<BarList>();
    for (std::size_t i = 0; i < closes.size(); ++i) {
        BarRecord bar;
        bar.date = 20250102 + static_cast<std::int64_t>(i);
        bar.close = closes[i];
        bars->push_back(bar);
    }
    return bars;
}

TEST(IndicatorAccount, BuysSellsAndRefusals)
{
    IndicatorAccount account(100000, 0.001);
    EXPECT_TRUE(account.buy(1, "20250103", 10.0, 100000 * 0.98));
    EXPECT_EQ(account.shares(), 9800.0);
    EXPECT_EQ(account.cash(), 1902.0);
    EXPECT_TRUE(account.sell(2, "20250106", 11.0));
    EXPECT_EQ(account.cash(), 1902.0 + 107800.0 - 107.8);
    EXPECT_EQ(account.shares(), 0.0);
    ASSERT_EQ(account.trades().size(), 2u);
    EXPECT_EQ(account.trades()[1].fee, 107.8);

    IndicatorAccount broke(0, 0.001);
    EXPECT_FALSE(broke.buy(1, "d", 10.0, 0.0)) << "a buy of nothing is refused, not recorded";
    EXPECT_TRUE(broke.trades().empty());
    IndicatorAccount dear(100000, 0.0205);
    EXPECT_FALSE(dear.buy(1, "d", 10.0, 98000));
    IndicatorAccount fair(100000, 0.0204);
    EXPECT_TRUE(fair.buy(1, "d", 10.0, 98000));
    EXPECT_FALSE(fair.sell(2, "d", 0.0));
}

TEST(IndicatorTrade, SimulationAndStopLoss)
{
    // A golden cross of the 5/20 averages, then a steady fall.
    std::vector<double> closes;
    for (int i = 0; i < 30; ++i)
        closes.push_back(20.0 - 0.2 * i);
    for (int i = 0; i < 15; ++i)
        closes.push_back(14.0 + 0.5 * i);
    for (int i = 0; i < 20; ++i)
        closes.push_back(21.0 - 0.6 * i);
    IndicatorTradeRequest request;
    request.indicator = "MA金叉";
    const SharedBars bars = daily_bars(closes);
    const IndicatorCodeResult plain = _indicator_trade(bars, 100000, request);
    ASSERT_EQ(plain.equity.size(), closes.size());
    EXPECT_EQ(plain.equity[0], 100000.0);
    ASSERT_FALSE(plain.buy_signals.empty());
    const IndicatorTrade& first = plain.trades.front();
    EXPECT_EQ(first.side, "B");
    EXPECT_EQ(plain.bars.get(), bars.get());

    // The bar after the entry closes 6 % lower: a 5 % stop sells there, at
    // that close, and the same closes without a stop keep the position.
    const std::size_t entry_bar = static_cast<std::size_t>(plain.buy_signals.front());
    std::vector<double> dropped(closes.begin(), closes.begin() + static_cast<std::ptrdiff_t>(entry_bar) + 1);
    dropped.push_back(closes[entry_bar] * 0.94);
    dropped.push_back(closes[entry_bar] * 0.95);
    const IndicatorCodeResult kept = _indicator_trade(daily_bars(dropped), 100000, request);
    EXPECT_TRUE(kept.sell_signals.empty());
    request.stop_loss = 0.05;
    const IndicatorCodeResult stopped = _indicator_trade(daily_bars(dropped), 100000, request);
    ASSERT_EQ(stopped.sell_signals, std::vector<int>{static_cast<int>(entry_bar) + 1});
    EXPECT_EQ(stopped.trades.back().price, round_half_even(closes[entry_bar] * 0.94, 3));
    EXPECT_EQ(stopped.equity.back(), stopped.equity[entry_bar + 1]) << "flat after the stop";

    EXPECT_TRUE(_indicator_trade(daily_bars({}), 1000, request).equity.empty());
    EXPECT_EQ(_indicator_trade(daily_bars({10}), 1000.005, request).equity, std::vector<double>{1000.0});
}

} // namespace
} // namespace brindle::bt
