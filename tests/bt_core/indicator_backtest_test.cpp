#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "bt_core/fake_bar_client.h"
#include "bt_core/indicator_backtest.h"
#include "bt_core/strategy_finalisation.h"

namespace brindle::bt {
namespace {

using Json = nlohmann::ordered_json;

TEST(StrategyFinalisation, MergesCurvesCarryingValuesForward)
{
    const std::vector<CodeEquity> curves = {
        {"000001", {"20240102", "20240103", "20240105"}, {100, 102, 104}, {}},
        {"000002", {"20240103", "20240104", "20240105"}, {101, 98, 100}, {{1, "20240104", "B", 9.8, 10.0, 98.0, 0.1}}},
    };
    const Json record = _finalize_strategy(Json{{"label", "MACD"}}, Json::array(), curves, 100);
    EXPECT_EQ(record["dates"], Json::parse(R"(["20240102", "20240103", "20240104", "20240105"])"));
    EXPECT_EQ(record["equity"], Json::parse("[200.0, 203.0, 200.0, 204.0]"));
    EXPECT_EQ(record["cum_return"], Json::parse("[0.0, 1.5, 0.0, 2.0]"));
    EXPECT_EQ(record["total_return"], 2.0);
    EXPECT_EQ(record["annual_return"], 427.73);
    EXPECT_EQ(record["yearly_dd"], Json::parse("[[2024, 1.48]]"));
    EXPECT_EQ(record["labels"][0], "2024-01");
    EXPECT_EQ(record["trades"], Json::parse(R"([[1, "20240104", "000002", "B", 9.8, 10.0, 98.0, 0.1]])"));
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"params", "per_stock", "trades", "dates", "equity", "total_return",
                                        "annual_return", "yearly_dd", "cum_return", "labels"}));

    const std::vector<CodeEquity> reversed = {curves[1], curves[0]};
    EXPECT_EQ(_finalize_strategy(Json::object(), Json::array(), reversed, 100)["equity"], record["equity"]);
    EXPECT_EQ(_finalize_strategy(Json::object(), Json::array(), {}, 100).dump(),
              R"({"params":{},"per_stock":[],"total_return":0.0})");

    // 1.2449 % is held as 1.245 and then becomes 1.25.
    const std::vector<CodeEquity> small = {{"x", {"20240102", "20240103"}, {10000, 10124.49}, {}}};
    EXPECT_EQ(_finalize_strategy(Json::object(), Json::array(), small, 10000)["total_return"], 1.25);
}

Json rising_bars(int n, double start)
{
    Json bars = Json::array();
    for (int i = 0; i < n; ++i) {
        const double close = start + 0.1 * i + std::sin(i / 3.0);
        bars.push_back(Json{{"date", 20240102 + (i / 28) * 100 + i % 28},
                            {"open", close},
                            {"high", close + 0.2},
                            {"low", close - 0.2},
                            {"close", close},
                            {"volume", 1000}});
    }
    return bars;
}

TEST(IndicatorBacktest, ProgressStopAndRecords)
{
    test::FakeBarClient client(Json{{"000001", rising_bars(80, 10)}, {"000003", rising_bars(60, 20)}});
    std::vector<std::pair<double, std::string>> reports;
    const Json config = {
        {"codes", "000001 000002 000003"}, {"capital", 300000}, {"indicator", "MA金叉"}, {"n1", ""}, {"stop_loss", 0}};
    const Json result =
        run_indicator(client, config, [&](double f, const std::string& t) { reports.emplace_back(f, t); });
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[0], std::make_pair(0.1, std::string("获取行情…")));
    EXPECT_NEAR(reports[1].first, 0.2 + 0.7 / 3, 1e-12);
    EXPECT_EQ(reports[1].second, "指标回测 1/3");
    EXPECT_NEAR(reports[2].first, 0.9, 1e-12);
    EXPECT_EQ(reports[2].second, "指标回测 3/3");
    EXPECT_EQ(result["type"], "indicator");
    EXPECT_EQ(result["codes"], Json::parse(R"(["000001", "000002", "000003"])"));
    ASSERT_EQ(result["per_stock"].size(), 2u);
    const Json& first = result["per_stock"][0];
    EXPECT_EQ(first["equity"][0], 100000.0) << "each code starts with a third of the capital";
    EXPECT_EQ(first["no_minute"], true);
    EXPECT_EQ(first["ind_display"]["label"], "MA(5,20)") << "an empty n1 reads as 5";
    EXPECT_EQ(result["equity"][0], 200000.0) << "two codes with bars, each counted at its own share";

    int asked = 0;
    const Json stopped = run_indicator(client, config, {}, [&] { return ++asked == 1; });
    EXPECT_EQ(stopped.dump(), R"({"type":"indicator","stopped":true,"codes":["000001","000002","000003"]})");
    EXPECT_EQ(asked, 1);

    EXPECT_EQ(run_indicator(client, Json{{"codes", "abc"}}).dump(),
              R"({"type":"indicator","error":"请至少输入一个股票代码"})");
    try {
        run_indicator(client, Json{{"codes", "000001"}, {"capital", "lots"}});
        FAIL();
    } catch (const BacktestRequestError& e) {
        EXPECT_NE(std::string(e.what()).find("capital"), std::string::npos);
    }
}

// A code with no bars must not make the merged curve jump: the code that
// has bars started with half the capital, and the merged curve starts there.
TEST(IndicatorBacktest, MissingCodeDoesNotInflateTheStart)
{
    test::FakeBarClient client(Json{{"000001", rising_bars(40, 10)}});
    const Json result = run_indicator(client, Json{{"codes", "000001,000002"}, {"capital", 1000}});
    ASSERT_EQ(result["per_stock"].size(), 1u);
    EXPECT_EQ(result["equity"][0], 500.0);
    EXPECT_EQ(result["equity"], result["per_stock"][0]["equity"]);
}

} // namespace
} // namespace brindle::bt
