// Intraday and K-line answers, running totals and week/month grouping.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Calendar/marketdata/intraday_parsers.h"
#include "Calendar/marketdata/kline_parsers.h"

namespace brindle {
namespace {

using J = nlohmann::ordered_json;

TEST(MarketCum, IncrementsOrTotals)
{
    using V = std::vector<double>;
    EXPECT_EQ(_market_cum(std::vector<QString>{"1", "3", "2"}), (V{1, 4, 6}));
    EXPECT_EQ(_market_cum(V{100, 250, 400}), (V{100, 250, 400}));
    EXPECT_EQ(_market_cum(V{5, -2, 3}), (V{5, 5, 8}));
    EXPECT_EQ(_market_cum(V{1.0, 0.9999999995}), (V{1.0, 0.9999999995}));
    EXPECT_EQ(_market_cum(std::vector<QString>{"-", "2"}), (V{0, 2}));
    EXPECT_EQ(_market_cum(V{}), V{});
    EXPECT_EQ(_market_cum(V{-4}), V{-4});
    EXPECT_EQ(_market_cum(V{10, 20, 5}), (V{10, 30, 35}));
}

TEST(IntradayParsers, Tencent)
{
    const QString nested = R"({"data":{"sh600519":{"data":{"data":[
        "0929 10.00 1 10", "0930 10.10 100 101000", "0931 10.50", "1500 10.40 300 312000",
        "1501 10.30 400 400000", "931 10 1 1", "ab30 10 1 1", "0932 x 1 1", 5]},
        "qt":{"sh600519":["1","贵州茅台","600519","10.60","9.90"]}}}})";
    const auto s = _parse_minute_tencent(nested, "sh600519");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pre, 9.9);
    ASSERT_EQ(s->pts.size(), 3u);
    EXPECT_EQ(s->pts[0], (IntradayPoint{"0930", 10.1, 100, 101000}));
    EXPECT_EQ(s->pts[1], (IntradayPoint{"0931", 10.5, 0, 0}));
    EXPECT_EQ(s->pts[2].time, "1500");
    EXPECT_FALSE(s->stale);

    const QString flat = R"({"data":{"sz000001":{"data":["0930 10.50 1 2"],"qt":{"sz000001":["","","","",""]}}}})";
    const auto f = _parse_minute_tencent(flat, "sz000001");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->pre, 10.5) << "no previous close: the first price";
    EXPECT_FALSE(_parse_minute_tencent(flat, "sh600519"));
    EXPECT_FALSE(_parse_minute_tencent(R"({"data":{"sz000001":{"data":["0929 1"]}}})", "sz000001"));
    EXPECT_FALSE(_parse_minute_tencent(R"({"data":null})", "sz000001"));
    for (const char* bad : {"", "x", "[]", "null", R"({"data":[1]})", R"({"data":{"sz000001":[1]}})"})
        EXPECT_THROW(_parse_minute_tencent(bad, "sz000001"), std::runtime_error) << bad;
}

TEST(IntradayParsers, EastMoney)
{
    const QString body = R"({"data":{"preClose":9.8,"trends":[
        "2025-01-02 09:29,1,1,1,1,5,50,1", "2025-01-02 09:30,1,10.0,1,1,10,100,1",
        "2025-01-02 09:31,1,-,1,1,10,100,1", "2025-01-02 09:32,1,10.2,1,1,20,200,1",
        "2025-01-02 09:33,1,10.1,1,1,5,50", "2025-01-02 09:34,1,10.1,1,1,5",
        " ,1,1,1,1,1,1,1", "2025-01-02 15:00,1,10.3,1,1,5,50,1"]}})";
    const auto s = _parse_minute_em(body, "sh600519");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pre, 9.8);
    ASSERT_EQ(s->pts.size(), 4u);
    EXPECT_EQ(s->pts[0], (IntradayPoint{"0930", 10.0, 10, 100}));
    EXPECT_EQ(s->pts[1], (IntradayPoint{"0932", 10.2, 30, 300}));
    EXPECT_EQ(s->pts[2], (IntradayPoint{"0933", 10.1, 35, 350}));
    EXPECT_EQ(s->pts[3].time, "1500");
    EXPECT_FALSE(_parse_minute_em(R"({"data":null})", ""));
    EXPECT_FALSE(_parse_minute_em(R"({"data":{"trends":[]}})", ""));
    EXPECT_EQ(_parse_minute_em(R"({"data":{"trends":["2025-01-02 09:30,1,5,1,1,1,1"]}})", "")->pre, 5.0);
    EXPECT_THROW(_parse_minute_em(R"({"data":"x"})", ""), std::runtime_error);
    EXPECT_THROW(_parse_minute_em("{", ""), std::runtime_error);
}

TEST(IntradayParsers, Sina)
{
    const QString body = R"({"result":{"data":[
        {"m":"09:31:00","v":"1000","p":"10.0","avg_p":"9.8"},
        {"m":"09:32:00","v":"1000","p":"10.0"},
        {"m":"9:31:00","v":"1","p":"1"}, {"m":"09:33:00","v":"1","p":"-"}, [1],
        {"m":"15:01:00","v":"1","p":"1"}]}})";
    const auto s = _parse_minute_sina(body, "");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pre, 10.0);
    ASSERT_EQ(s->pts.size(), 2u);
    EXPECT_EQ(s->pts[0], (IntradayPoint{"0931", 10.0, 10, 9800}));
    // Equal per-minute volumes look like day totals and stay as they are.
    EXPECT_EQ(s->pts[1], (IntradayPoint{"0932", 10.0, 10, 10000}));
    EXPECT_FALSE(_parse_minute_sina(R"({"result":{"data":[]}})", ""));
    EXPECT_FALSE(_parse_minute_sina(R"({"result":null})", ""));
    EXPECT_THROW(_parse_minute_sina(R"({"result":[1]})", ""), std::runtime_error);
}

TEST(IntradayParsers, SinaFutures)
{
    const QString body = "/*<script>x</script>*/\nvar _IF0=(["
                         R"(["09:29","1","1","1","0","",""],["09:30","",null,"5","0","3900","2025-01-02"],)"
                         R"(["09:31","4000","3990","10","0","3890","x"],["09:32","4010","0","5","0"],)"
                         R"(["9:30","1","1","1","0"],["09:30:00","4005","4001","0","0"],["15:01","1","1","1","1"]]);)";
    const auto s = _parse_minute_sina_futures(body);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pre, 3890.0) << "taken from the first kept row that has one";
    ASSERT_EQ(s->pts.size(), 3u);
    EXPECT_EQ(s->pts[0], (IntradayPoint{"0931", 4000, 10, 3990 * 10 * 100.0}));
    EXPECT_EQ(s->pts[1], (IntradayPoint{"0932", 4010, 15, 4010 * 15 * 100.0}));
    EXPECT_EQ(s->pts[2].time, "0930");
    EXPECT_FALSE(_parse_minute_sina_futures("var _IF0=[[1]];"));
    EXPECT_FALSE(_parse_minute_sina_futures("var _IF0=([{]);"));
    EXPECT_FALSE(_parse_minute_sina_futures("var _IF0=([]);"));
    EXPECT_EQ(_parse_minute_sina_futures(R"(var _IF0=([["09:30","4000","0","1","0"]]);)")->pre, 4000.0);
}

TEST(KlineParsers, TencentRows)
{
    const J rows = J::parse(R"([["2025-01-02","10","11","12","9","1000.5"],
        ["2025-01-03",10,11,12,9,100,{"x":1}], "2025-01-06 1 2 3 0.5 7 8", "2025-01-07 1 2 3 4",
        ["2025-01-08","x","1","1","1","1"], {"a":1}, ["2025-01-09",1,1,1,1]])");
    const auto k = _parse_kline_rows_tencent(rows);
    ASSERT_TRUE(k);
    ASSERT_EQ(k->size(), 3u);
    EXPECT_EQ((*k)[0], (KlineRow{"2025-01-02", 10, 11, 12, 9, 1000.5}));
    EXPECT_EQ((*k)[1].volume, 100);
    EXPECT_EQ((*k)[2], (KlineRow{"2025-01-06", 1, 2, 3, 0.5, 7}));
    EXPECT_FALSE(_parse_kline_rows_tencent(J::object({{"0", 1}})));
    EXPECT_FALSE(_parse_kline_rows_tencent(J::array()));
    EXPECT_EQ((*_parse_kline_rows_tencent(J::parse(R"(["202501020935 1 1 1 1 1"])")))[0].date, "202501020935");
}

TEST(KlineParsers, EastMoneyAndSina)
{
    const auto em = _parse_kline_em(R"({"data":{"klines":["2025-01-02,1,2,3,0.5,100,1000",
        "2025-01-02 09:35,1,2,3,0.5,100,1000","2025-01-03,1,2,3","2025-01-04,x,2,3,4,5,6"]}})");
    ASSERT_TRUE(em);
    ASSERT_EQ(em->size(), 2u);
    EXPECT_EQ((*em)[0], (KlineRow{"2025-01-02", 1, 2, 3, 0.5, 100}));
    EXPECT_EQ((*em)[1].date, "202501020935");
    EXPECT_FALSE(_parse_kline_em(R"({"data":null})"));
    EXPECT_FALSE(_parse_kline_em(R"({"data":{"klines":[]}})"));
    EXPECT_FALSE(_parse_kline_em(R"({"data":{}})"));
    for (const char* bad : {"", "[", "[1]", R"({"data":[1]})"})
        EXPECT_THROW(_parse_kline_em(bad), std::runtime_error) << bad;

    const auto sina =
        _parse_kline_sina(R"([{"day":"2025-01-02","open":"1","high":"3","low":"0.5","close":"2","volume":"123456"},
        {"day":"2025-01-03","open":"1","high":"3","low":"0.5","close":"2","volume":"-"},
        {"day":"2025-01-04","open":"1","high":"3","low":"0.5","close":"2"},
        {"day":"2025-01-05","open":"1","high":"3","low":"0.5"}, 3])");
    ASSERT_TRUE(sina);
    ASSERT_EQ(sina->size(), 3u);
    EXPECT_EQ((*sina)[0], (KlineRow{"2025-01-02", 1, 2, 3, 0.5, 1234.56}));
    EXPECT_EQ((*sina)[1].volume, 0);
    EXPECT_EQ((*sina)[2].volume, 0);
    EXPECT_FALSE(_parse_kline_sina("{}"));
    EXPECT_FALSE(_parse_kline_sina("null"));
    EXPECT_THROW(_parse_kline_sina("<html>"), std::runtime_error);
}

TEST(KlineParsers, SinaFuturesDaily)
{
    const auto k = _parse_kline_sina_futures(
        "/*x*/var _IF0=(["
        R"({"d":"2025-01-02","o":"1","h":"3","l":"0.5","c":"2","v":"10","p":"1","s":"2"},)"
        R"({"d":"2025-01-03","h":"3","l":"0.5","c":"2","v":"10"},)"
        R"({"d":"2025-01-06","o":"1","h":"3","l":"0.5","c":"2"},)"
        R"({"o":"1","h":"3","l":"0.5","c":"2","v":"x"},{"o":"1","h":"3","l":"0.5","c":"2","v":0},[1]]);)");
    ASSERT_TRUE(k);
    ASSERT_EQ(k->size(), 3u);
    EXPECT_EQ((*k)[0], (KlineRow{"2025-01-02", 1, 2, 3, 0.5, 10}));
    EXPECT_EQ((*k)[1], (KlineRow{"2025-01-06", 1, 2, 3, 0.5, 0}));
    EXPECT_EQ((*k)[2].date, "");
    EXPECT_FALSE(_parse_kline_sina_futures("var _IF0=({});"));
    EXPECT_FALSE(_parse_kline_sina_futures("nothing"));
}

KlineRow day(const char* date, double open, double close, double high, double low, double volume)
{
    return {date, open, close, high, low, volume};
}

TEST(KlineAggregation, IsoWeeksAndMonths)
{
    // Expected weeks checked with Python's date.isocalendar():
    // 2024-12-30 and 2025-01-02 -> (2025, 1); 2020-12-31, 2021-01-01 -> (2020, 53).
    const KlineRows year_end = {day("2024-12-30", 1, 2, 3, 0.5, 10), day("2025-01-02", 2, 4, 5, 1.5, 20)};
    EXPECT_EQ(*_market_aggregate_kline(year_end, "week"), (KlineRows{day("2024-12-30", 1, 4, 5, 0.5, 30)}));
    EXPECT_EQ(_market_aggregate_kline(year_end, "month")->size(), 2u);
    EXPECT_EQ(
        _market_aggregate_kline({day("2020-12-31", 1, 1, 1, 1, 1), day("2021-01-01", 1, 1, 1, 1, 1)}, "week")->size(),
        1u);
    EXPECT_EQ(
        _market_aggregate_kline({day("2021-01-03", 1, 1, 1, 1, 1), day("2021-01-04", 1, 1, 1, 1, 1)}, "week")->size(),
        2u);

    const KlineRows slashes = {day("2024/01/02", 1, 2, 3, 1, 1), day("2024-01-03 09:30", 1, 3, 4, 0.1, 1),
                               day("2024-1-4", 1, 3, 4, 0.1, 0), day("2024-1-4 09:30", 9, 9, 9, 9, 9),
                               day("20240104", 9, 9, 9, 9, 9),   day("2024-02-30", 9, 9, 9, 9, 9)};
    EXPECT_EQ(*_market_aggregate_kline(slashes, "day"), (KlineRows{day("2024/01/02", 1, 3, 4, 0.1, 2)}));
    // (one-digit month and day are read; "2024-1-4 0" is no date)

    // Out of order: groups by first row, close of the last row in input order.
    const KlineRows shuffled = {day("2025-02-03", 5, 6, 7, 4, 1), day("2025-01-10", 1, 2, 3, 0, 1),
                                day("2025-02-01", 8, 9, 10, 3, 1)};
    const KlineRows months = *_market_aggregate_kline(shuffled, "month");
    ASSERT_EQ(months.size(), 2u);
    EXPECT_EQ(months[0], day("2025-02-03", 5, 9, 10, 3, 2));
    EXPECT_EQ(months[1].date, "2025-01-10");
    EXPECT_EQ(*_market_aggregate_kline({day("2025-01-10", 1, 2, 3, 0, 1)}, "week"),
              (KlineRows{day("2025-01-10", 1, 2, 3, 0, 1)}));
    EXPECT_FALSE(_market_aggregate_kline({}, "week"));
    EXPECT_FALSE(_market_aggregate_kline({day("bad", 1, 1, 1, 1, 1)}, "week"));
}

TEST(SeriesParsers, HostileBodiesNeverCrash)
{
    const QString bodies[] = {"",
                              "null",
                              "[]",
                              "{}",
                              "1",
                              "\"x\"",
                              "{\"data\":",
                              QString(3000, '['),
                              R"({"data":{"sh600519":{"data":{"data":[["0930"]]}}}})",
                              R"({"result":{"data":[{"m":{},"p":[]}]}})",
                              "var _IF0=([[null,null,null,null,null,null]]);",
                              R"({"data":{"klines":[null,{},[]]}})",
                              "[{\"day\":null}]"};
    for (const QString& b : bodies) {
        for (auto parse : {+[](const QString& r) { (void)_parse_minute_tencent(r, "sh600519"); },
                           +[](const QString& r) { (void)_parse_minute_em(r, ""); },
                           +[](const QString& r) { (void)_parse_minute_sina(r, ""); },
                           +[](const QString& r) { (void)_parse_kline_em(r); },
                           +[](const QString& r) { (void)_parse_kline_sina(r); }}) {
            try {
                parse(b);
            } catch (const std::runtime_error&) {
                // a reply of the wrong kind is a failure of its source
            }
        }
        EXPECT_NO_THROW((void)_parse_minute_sina_futures(b));
        EXPECT_NO_THROW((void)_parse_kline_sina_futures(b));
    }
}

} // namespace
} // namespace brindle
