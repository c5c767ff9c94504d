#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include <nlohmann/json.hpp>

#include "bt_core/backtest_entry.h"
#include "bt_core/engine_clock.h"
#include "bt_core/fake_bar_client.h"
#include "bt_core/grid_driver.h"
#include "bt_core/grid_freq_choice.h"

namespace brindle::bt {
namespace {

using Json = nlohmann::ordered_json;

// Seeded walk bars: daily (8-digit dates) or 1-minute (12-digit) bars.
Json driver_walk_bars(unsigned seed, int days, int minutes_per_day, double start = 10.0)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> step(0.0, minutes_per_day > 0 ? 0.003 : 0.02);
    Json bars = Json::array();
    double price = start;
    for (int d = 0; d < days; ++d) {
        const std::int64_t day = 20250102 + (d / 20) * 100 + d % 20;
        for (int m = 0; m < std::max(1, minutes_per_day); ++m) {
            const double o = price;
            price *= 1 + step(rng);
            const std::int64_t date = minutes_per_day > 0 ? day * 10000 + 930 + m : day;
            bars.push_back(Json{{"date", date},
                                {"open", o},
                                {"high", std::max(o, price) * 1.002},
                                {"low", std::min(o, price) * 0.998},
                                {"close", price},
                                {"volume", 100}});
        }
    }
    return bars;
}

std::vector<std::string> keys_of(const Json& record)
{
    std::vector<std::string> keys;
    for (auto it = record.begin(); it != record.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

// The result without its wall-clock figures.
std::string without_timings(Json result)
{
    for (const char* key : {"fetch_ms", "compute_ms", "total_ms"})
        result.erase(key);
    return result.dump();
}

class GridDriver : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_engine_clock({}, [this](double seconds) { paused_ += seconds; });
    }
    void TearDown() override { set_engine_clock({}, {}); }

    Json request(const std::string& codes) const
    {
        return Json{{"type", "grid"},   {"codes", codes},      {"capital", 300000}, {"grid_lo", 1},
                    {"grid_hi", 3},     {"grid_step", 1},      {"ratio_lo", 10},    {"ratio_hi", 30},
                    {"ratio_step", 10}, {"start", "20250101"}, {"end", "20251231"}, {"freq", "1d"}};
    }

    double paused_ = 0.0;
};

TEST_F(GridDriver, RanksEveryVariantWithTheRunKeys)
{
    test::FakeBarClient client(
        Json{{"600000", driver_walk_bars(1, 120, 0)}, {"000001", driver_walk_bars(2, 120, 0, 20)}});
    std::vector<std::pair<double, std::string>> progress;
    const BacktestResult result = run_backtest(request("600000 000001"), &client,
                                               [&](double f, const std::string& t) { progress.emplace_back(f, t); });
    const Json j = result.to_json();
    EXPECT_EQ(keys_of(j),
              (std::vector<std::string>{"type", "strategies", "codes", "mode", "grid_vals", "ratio_vals", "gran",
                                        "fetch_ms", "compute_ms", "total_ms", "n_strategies"}));
    EXPECT_EQ(j["n_strategies"], 9);
    EXPECT_EQ(j["grid_vals"], Json::parse("[1.0, 2.0, 3.0]"));
    EXPECT_EQ(j["ratio_vals"], Json::parse("[10.0, 20.0, 30.0]"));
    EXPECT_EQ(j["gran"], "1d");
    EXPECT_EQ(client.fq(), "qfq");
    const Json& best = j["strategies"][0];
    EXPECT_EQ(keys_of(best),
              (std::vector<std::string>{"per_stock", "dates", "equity", "cash_series", "trades", "cum_return",
                                        "total_return", "annual_return", "sharpe_ratio", "trade_count", "yearly_dd",
                                        "final_cash", "labels", "params", "gran"}));
    EXPECT_EQ(keys_of(best["per_stock"][0]),
              (std::vector<std::string>{"code", "bars", "chart_bars", "dates", "trades", "intraday"}));
    EXPECT_EQ(best["per_stock"][0]["code"], "600000") << "request order";
    EXPECT_EQ(best["trades"][0].size(), 12u);
    EXPECT_EQ(best["per_stock"][0]["trades"][0].size(), 13u);
    EXPECT_EQ(best["yearly_dd"][0][0], 2025);
    EXPECT_EQ(best["labels"][0], "2025-01-02");
    for (std::size_t i = 1; i < j["strategies"].size(); ++i)
        EXPECT_GE(j["strategies"][i - 1]["total_return"].get<double>(),
                  j["strategies"][i]["total_return"].get<double>());

    ASSERT_EQ(progress.size(), 14u);
    EXPECT_EQ(progress[0], (std::pair<double, std::string>{0.05, "正在获取行情…"}));
    // The fetch says how many codes it has, then moves the bar one step per code.
    EXPECT_EQ(progress[1].second, "正在获取行情 0/2…");
    EXPECT_NEAR(progress[1].first, 0.05, 1e-12);
    EXPECT_EQ(progress[2].second, "正在获取行情 1/2…");
    EXPECT_NEAR(progress[2].first, 0.10, 1e-12);
    EXPECT_EQ(progress[3].second, "正在获取行情 2/2…");
    EXPECT_NEAR(progress[3].first, 0.15, 1e-12);
    EXPECT_EQ(progress[4], (std::pair<double, std::string>{0.15, "开始网格回测(颗粒度:1d)…"}));
    EXPECT_EQ(progress.back().second, "回测 9/9");
    EXPECT_NEAR(progress.back().first, 0.90, 1e-12);
}

// Codes that find no bars move the bar on but are not counted as fetched:
// a run where nothing came never says it fetched anything.
TEST_F(GridDriver, TheFetchCountsOnlyTheCodesWhoseBarsCame)
{
    test::FakeBarClient client(Json{{"600000", driver_walk_bars(7, 60, 0)}});
    struct Case {
        const char* codes;
        const char* last_text;
        std::size_t most_fetched;
    };
    for (const Case& c :
         {Case{"600000 000009 000010", "正在获取行情 1/3…", 1}, Case{"000009 000010", "正在获取行情 0/2…", 0}}) {
        SCOPED_TRACE(c.codes);
        std::vector<std::pair<double, std::string>> progress;
        run_grid(client, request(c.codes), [&](double f, const std::string& t) { progress.emplace_back(f, t); });
        std::vector<std::pair<double, std::string>> counted;
        for (const auto& step : progress)
            if (step.second.rfind("正在获取行情 ", 0) == 0)
                counted.push_back(step);
        ASSERT_FALSE(counted.empty());
        EXPECT_EQ(counted.back().second, c.last_text);
        EXPECT_NEAR(counted.back().first, 0.15, 1e-12) << "every code tried moves the bar";
        for (const auto& step : counted) {
            std::size_t got = 0;
            std::sscanf(step.second.c_str(), "正在获取行情 %zu/", &got);
            EXPECT_LE(got, c.most_fetched) << step.second;
        }
    }
}

TEST_F(GridDriver, RequestBoundsSwapsAndLabels)
{
    test::FakeBarClient client(Json{{"600000", driver_walk_bars(3, 30, 0)}});
    Json r = request("600000");
    r["grid_lo"] = 200;
    r["grid_hi"] = 150;
    r["grid_step"] = 50;
    r["ratio_lo"] = 30;
    r["ratio_hi"] = 5;
    r["ratio_step"] = 0;
    r["sell_after"] = "later";
    r["rebuild_drop_pct"] = "abc";
    const Json j = run_grid(client, r).to_json();
    EXPECT_EQ(j["grid_vals"], Json::parse("[100.0, 150.0, 200.0]"));
    EXPECT_EQ(j["ratio_vals"], Json::parse("[5.0, 10.0, 15.0, 20.0, 25.0, 30.0]"));

    EXPECT_EQ(make_grid_variant(1, 5, "等比模式").label, "网格1.00%/比例5%");
    EXPECT_EQ(make_grid_variant(1.5, 12.5, "等比模式").label, "网格1.50%/比例12%");
    EXPECT_EQ(make_grid_variant(2, 13.5, "等比模式").label, "网格2.00%/比例14%");

    r["capital"] = "一百万";
    try {
        run_grid(client, r);
        FAIL() << "an unreadable capital ends the run";
    } catch (const BacktestRequestError& e) {
        EXPECT_NE(std::string(e.what()).find("capital"), std::string::npos);
    }
}

TEST_F(GridDriver, ErrorAbortStopAndUnknownRecordsKeepTheirKeys)
{
    test::FakeBarClient client(Json{{"600000", driver_walk_bars(4, 30, 0)}});
    EXPECT_EQ(run_grid(client, Json{{"codes", "，；"}}).to_json().dump(),
              R"({"type":"grid","error":"请至少输入一个股票代码"})");
    EXPECT_TRUE(client.fetches().empty());

    // After the bounds and swaps a sweep always has a width and a ratio.
    Json one_width = request("600000");
    one_width["grid_lo"] = 5;
    one_width["grid_hi"] = 5;
    one_width["grid_step"] = -1;
    EXPECT_EQ(run_grid(client, one_width).to_json()["n_strategies"], 3);

    const Json abort = run_grid(client, request("000009")).to_json();
    EXPECT_EQ(keys_of(abort), (std::vector<std::string>{"type", "gran", "strategies", "codes", "error"}));
    EXPECT_TRUE(client.synthetic_fallback()) << "restored after the run";
    EXPECT_GT(paused_, 1.19) << "the cooled retry";

    int asked = 0;
    const Json stopped = run_grid(client, request("600000"), {}, [&asked] { return ++asked > 1; }).to_json();
    EXPECT_EQ(stopped.dump(), R"({"type":"grid","stopped":true,"gran":"1d","codes":["600000"]})");

    const Json unknown = run_backtest(Json{{"type", "Grid"}, {"codes", "600000"}, {"fq", ""}}, &client).to_json();
    EXPECT_EQ(unknown.dump(), R"({"error":"未知回测类型: Grid"})");
    EXPECT_EQ(client.fq(), "");
}

TEST_F(GridDriver, StopDuringTheSweepEndsRunningSimulations)
{
    test::FakeBarClient client(
        Json{{"600000", driver_walk_bars(10, 40, 240)}, {"000001", driver_walk_bars(11, 40, 240, 20)}});
    Json r = request("600000 000001");
    r["freq"] = "1m";
    r["grid_lo"] = 0.5;
    r["grid_hi"] = 10;
    r["grid_step"] = 0.5;
    int taken = 0;
    const Json j = run_grid(
                       client, r, [&taken](double, const std::string& text) { taken += text.rfind("回测 ", 0) == 0; },
                       [&taken] { return taken > 0; }, 2)
                       .to_json();
    EXPECT_EQ(j.dump(), R"({"type":"grid","stopped":true,"gran":"1m","codes":["600000","000001"]})");
    EXPECT_EQ(taken, 1) << "no strategy is taken after the stop";
}

TEST_F(GridDriver, SyntheticFallbackComesBackAfterAFetchThrows)
{
    test::FakeBarClient client(Json{{"600000", driver_walk_bars(5, 30, 0)}});
    client.fail_code("600000");
    Json r = request("600000");
    r["freq"] = "";
    EXPECT_THROW(run_grid(client, r), std::runtime_error);
    EXPECT_TRUE(client.synthetic_fallback());
}

TEST_F(GridDriver, SameRequestSameBytesWhateverTheOrderOfCompletion)
{
    const Json fixture{{"600000", driver_walk_bars(6, 80, 0)},
                       {"000001", driver_walk_bars(7, 80, 0, 30)},
                       {"300001", driver_walk_bars(8, 70, 0, 5)}};
    const Json r = request("600000 000001 300001");
    test::FakeBarClient first(fixture);
    const std::string reference = without_timings(run_grid(first, r, {}, {}, 6).to_json());

    test::FakeBarClient reversed(fixture);
    reversed.finish_after("600000", "000001");
    reversed.finish_after("000001", "300001");
    EXPECT_EQ(without_timings(run_grid(reversed, r, {}, {}, 6).to_json()), reference);
    test::FakeBarClient single(fixture);
    EXPECT_EQ(without_timings(run_grid(single, r, {}, {}, 1).to_json()), reference);
}

TEST_F(GridDriver, MinuteRunAlignsToTheAdjustedDailyBars)
{
    // Forward-adjusted daily closes are half the raw minute prices.
    Json minutes = driver_walk_bars(9, 5, 30);
    Json daily = Json::array();
    for (std::size_t i = 29; i < minutes.size(); i += 30)
        daily.push_back(Json{{"date", minutes[i]["date"].get<std::int64_t>() / 10000},
                             {"open", 5.0},
                             {"high", 6.0},
                             {"low", 4.0},
                             {"close", minutes[i]["close"].get<double>() / 2}});
    test::FakeBarClient client(Json{{"600000@1m", minutes}, {"600000@1d", daily}});
    Json r = request("600000");
    r["freq"] = "1m";
    const Json j = run_grid(client, r).to_json();
    const Json& stock = j["strategies"][0]["per_stock"][0];
    EXPECT_EQ(stock["chart_bars"], daily) << "the adjusted daily bars are the chart bars";
    const Json& first_minute = stock["intraday"].begin().value()[0];
    EXPECT_NEAR(first_minute["close"].get<double>(), minutes[0]["close"].get<double>() / 2, 0.002);
    EXPECT_EQ(j["gran"], "1m");
}

TEST_F(GridDriver, BadBarsEndInNeutralValues)
{
    const Json bad = Json::parse(R"([
        {"date": 20250106, "open": 10.0, "high": 10.2, "low": 9.9, "close": 10.1},
        {"date": 20250102, "open": 10.0, "high": 10.1, "low": 9.8, "close": 10.0},
        {"date": 20250102, "open": 11.0, "high": 11.1, "low": 10.8, "close": 11.0},
        {"date": 20250103, "open": 0, "high": 0, "low": 0, "close": 0},
        {"date": 20250107, "open": -3, "high": -2, "low": -4, "close": -3},
        {"date": 20250108, "open": 9.5, "low": 9.0, "close": 9.4},
        {"date": 20250110, "open": 9.0, "high": 9.1, "low": 8.7, "close": 8.8}
    ])");
    test::FakeBarClient client(Json{{"600000", bad}, {"000001", Json::array()}});
    const Json j = run_grid(client, request("600000 000001")).to_json();
    ASSERT_EQ(j["n_strategies"], 9);
    const Json& s = j["strategies"][0];
    EXPECT_EQ(s["per_stock"].size(), 1u) << "the code without bars is left out of the feed";
    // Zero and negative rows never leave the data layer.
    EXPECT_EQ(s["dates"], Json::parse(R"(["20250102", "20250106", "20250108", "20250110"])"));
    EXPECT_EQ(s["per_stock"][0]["trades"][0][3], 10.0) << "the repeated date keeps its first bar";
    EXPECT_EQ(j["codes"], Json::parse(R"(["600000", "000001"])"));

    Json minute_gap = Json::array();
    minute_gap.push_back(Json{{"date", 202501020931}, {"open", 10}, {"close", 10}});
    test::FakeBarClient no_high(Json{{"600000@1m", minute_gap}});
    Json r = request("600000");
    r["freq"] = "1m";
    const Json k = run_grid(no_high, r).to_json();
    EXPECT_EQ(k["strategies"][0]["trades"].size(), 0u);
    EXPECT_EQ(k["strategies"][0]["equity"], Json::parse("[300000.0]"));
}

struct ProbeCase {
    const char* name;
    Json fixture;
    std::vector<std::pair<std::string, std::string>> sources;
    bool prefer_tickvault;
    std::string expected;
};

Json probe_days(std::initializer_list<std::int64_t> days, int stamp_digits)
{
    Json bars = Json::array();
    for (std::int64_t day : days) {
        const std::int64_t date = stamp_digits == 12 ? day * 10000 + 931 : day;
        bars.push_back(Json{{"date", date}, {"open", 10}, {"high", 10}, {"low", 10}, {"close", 10}});
    }
    return bars;
}

TEST_F(GridDriver, GranularityProbe)
{
    const Json ref = probe_days({20250102, 20250103, 20250106, 20250107}, 8);
    const ProbeCase cases[] = {
        {"one missing day qualifies",
         Json{{"600000@1d", ref}, {"600000@1m", probe_days({20250102, 20250103, 20250106}, 12)}},
         {},
         false,
         "1m"},
        {"two missing days try the next level",
         Json{{"600000@1d", ref},
              {"600000@1m", probe_days({20250102, 20250103}, 12)},
              {"600000@5m", probe_days({20250102, 20250103, 20250106, 20250107, 20250108}, 12)}},
         {},
         false,
         "5m"},
        {"daily answers to a minute request", Json{{"600000", ref}}, {}, false, "1d"},
        {"synthetic minutes",
         Json{{"600000@1d", ref}, {"600000@1m", probe_days({20250102, 20250103, 20250106}, 12)}},
         {{"600000@1m", "synthetic"}},
         false,
         "1d"},
        {"server first: 1m only",
         Json{{"600000@1d", ref}, {"600000@5m", probe_days({20250102, 20250103, 20250106}, 12)}},
         {},
         true,
         "1d"},
        {"server first: online minutes",
         Json{{"600000@1d", ref}, {"600000@1m", probe_days({20250102, 20250103, 20250107}, 12)}},
         {{"600000@1m", "online"}},
         true,
         "1m"},
        {"synthetic daily reference", Json{{"600000", ref}}, {{"600000@1d", "synthetic"}}, false, "1d"},
    };
    for (const ProbeCase& c : cases) {
        test::FakeBarClient client(c.fixture);
        for (const auto& [key, source] : c.sources)
            client.serve_as(key, source);
        client.set_prefer_tickvault(c.prefer_tickvault);
        EXPECT_EQ(_auto_pick_freq(client, {"600000"}, "20250101", "20250110", "qfq"), c.expected) << c.name;
    }

    test::FakeBarClient client(Json{{"600000", ref}});
    client.set_force_minute(true);
    EXPECT_EQ(_auto_pick_freq(client, {"600000"}, "20250101", "20250110", "qfq", "1d"), "1m");
    client.set_force_minute(false);
    EXPECT_EQ(_auto_pick_freq(client, {"600000"}, "20250101", "20250110", "qfq", "10分钟"), "10分钟");
    EXPECT_EQ(_auto_pick_freq(client, {"600000"}, "", "20250110", "qfq"), "1d");
    EXPECT_TRUE(client.fetches().empty());
    // Empty daily answers: two attempts with one pause per code.
    paused_ = 0;
    EXPECT_EQ(_auto_pick_freq(client, {"000009", "000010"}, "2025-01-01", "2025-01-10", "qfq"), "1d");
    EXPECT_EQ(client.fetches().size(), 4u);
    EXPECT_NEAR(paused_, 1.2, 1e-9);
}

} // namespace
} // namespace brindle::bt
