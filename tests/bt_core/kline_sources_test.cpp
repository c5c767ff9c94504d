#include <gtest/gtest.h>

#include <QDate>
#include <QUrlQuery>

#include <atomic>
#include <map>

#include <nlohmann/json.hpp>

#include "bt_core/eastmoney_source.h"
#include "bt_core/engine_clock.h"
#include "bt_core/source_endpoints.h"
#include "bt_core/tencent_source.h"
#include "bt_core/ths_source.h"
#include "support_net/test_http_server.h"
#include "support_net/trusted_test_pki.h"

namespace brindle::bt {
namespace {

using Json = nlohmann::ordered_json;
using testnet::TestHttpServer;
using testnet::TestReply;
using testnet::TestRequest;

// 2026-01-15 12:00 UTC on the engine clock.
constexpr double kToday = 1768478400.0;

std::string ymd(const QDate& d)
{
    return d.toString(QStringLiteral("yyyyMMdd")).toStdString();
}

// The three fake services share one HTTPS server (Tencent, EastMoney) and
// one plain server (THS); the endpoints point at them.
class KlineSourcesTest : public ::testing::Test {
protected:
    KlineSourcesTest() : https_(testnet::trusted_test_pki().valid.cert, testnet::trusted_test_pki().valid.key) { }

    void SetUp() override
    {
        set_engine_clock([] { return kToday; }, [](double) {});
        clear_ths_year_cache();
        SourceEndpoints e = SourceEndpoints::defaults();
        e.tencent_kline_prefixes = {https_.url("/web/fqkline?param="), https_.url("/host/fqkline?param=")};
        e.tencent_mkline_prefixes = {https_.url("/host/mkline?param="), https_.url("/web/mkline?param=")};
        e.ths_line_prefix = plain_.url("/v6/line/");
        e.eastmoney_host = "127.0.0.1";
        e.eastmoney_port = https_.port();
        set_source_endpoints(e);
        https_.set_handler([this](const TestRequest& r) { return https_handler_(r); });
        plain_.set_handler([this](const TestRequest& r) { return plain_handler_(r); });
    }
    void TearDown() override
    {
        set_source_endpoints(SourceEndpoints::defaults());
        set_engine_clock({}, {});
        clear_ths_year_cache();
    }

    static std::vector<std::string> split(const std::string& text, char sep)
    {
        std::vector<std::string> out;
        std::size_t from = 0;
        while (true) {
            const auto cut = text.find(sep, from);
            out.push_back(text.substr(from, cut == std::string::npos ? cut : cut - from));
            if (cut == std::string::npos)
                return out;
            from = cut + 1;
        }
    }
    static std::string param_of(const TestRequest& r) { return r.target.substr(r.target.find("param=") + 6); }

    TestHttpServer https_;
    TestHttpServer plain_;
    std::function<TestReply(const TestRequest&)> https_handler_ = [](const TestRequest&) {
        return TestReply::text("", 404, "Not Found");
    };
    std::function<TestReply(const TestRequest&)> plain_handler_ = https_handler_;
};

TEST(TencentHelpers, KeysDatesAndFields)
{
    const std::pair<const char*, const char*> keys[] = {
        {"600519", "sh600519"},    {"000001", "sz000001"}, {"300750", "sz300750"}, {"200002", "sz200002"},
        {"688981", "sh688981"},    {"900901", "sh900901"}, {"430047", "bj430047"}, {"830799", "bj830799"},
        {"870436", "bj870436"},    {"889999", "bj889999"}, {"920001", "bj920001"}, {"400001", "sh400001"},
        {"600519.SH", "sh600519"}, {"12345", ""},
    };
    for (const auto& [code, key] : keys)
        EXPECT_EQ(tencent_key(code), key) << code;
    EXPECT_EQ(_dash_ymd("20260101"), "2026-01-01");
    EXPECT_EQ(_dash_ymd("2026-01-01"), "2026-01-01");
    EXPECT_EQ(_dash_ymd("202609151053"), "2026-09-15");
    EXPECT_EQ(_dash_ymd("2026"), "");
    EXPECT_EQ(_prev_day_int("20240301"), 20240229);
    EXPECT_EQ(_prev_day_int("20240101"), 20231231);
    EXPECT_EQ(_prev_day_int("20241301"), 0);
    EXPECT_EQ(_prev_day_int("abc"), 0);
    EXPECT_EQ(_kline_field("day", "qfq"), "qfqday");
    EXPECT_EQ(_kline_field("week", ""), "week");
}

// A daily history of 1000 calendar days; pages of 640 ending at the asked
// date; "qfq" is not served, the unadjusted rows come under the bare period.
TEST_F(KlineSourcesTest, TencentDailyWalkFallsBackAndJoinsPages)
{
    std::vector<Json> history;
    for (QDate d(2020, 1, 1); d < QDate(2022, 9, 27); d = d.addDays(1)) {
        const double close = 10.0 + history.size() * 0.01;
        history.push_back(Json::array({d.toString(Qt::ISODate).toStdString(), close - 0.05, close, close + 0.1,
                                       close - 0.1, 1000 + history.size()}));
    }
    https_handler_ = [&history](const TestRequest& r) {
        if (r.target.rfind("/web/", 0) == 0)
            return TestReply::text("<html>busy</html>", 503, "Busy");
        const auto parts = split(param_of(r), ',');
        const std::string key = parts[0], period = parts[1], end = parts[3], fq = parts[5];
        Json node = Json::object();
        if (fq.empty()) {
            Json rows = Json::array();
            for (const Json& row : history)
                if (end.empty() || row[0].get<std::string>() <= end)
                    rows.push_back(row);
            if (rows.size() > 640)
                rows.erase(rows.begin(), rows.end() - 640);
            node[period] = rows;
        }
        return TestReply::text(Json{{"code", 0}, {"data", {{key, node}}}}.dump());
    };
    const BarList bars = fetch_tencent("600519", "2020-03-01", "20220331", "1d", "qfq");
    ASSERT_FALSE(bars.empty());
    EXPECT_EQ(bars.front().date, 20200301);
    EXPECT_EQ(bars.back().date, 20220331);
    EXPECT_EQ(bars.size(), static_cast<std::size_t>(QDate(2020, 3, 1).daysTo(QDate(2022, 3, 31)) + 1));
    EXPECT_EQ(bars.front().pct_chg, 0.0) << "the first daily bar has no previous close";
    for (std::size_t i = 1; i < bars.size(); ++i) {
        ASSERT_LT(bars[i - 1].date, bars[i].date);
        ASSERT_EQ(bars[i].pre_close, bars[i - 1].close);
    }
    bool later_pages_unadjusted = true;
    int first_page_trials = 0;
    for (const TestRequest& r : https_.requests()) {
        const auto parts = split(param_of(r), ',');
        if (parts[3] == "2022-03-31")
            ++first_page_trials;
        else
            later_pages_unadjusted = later_pages_unadjusted && parts[5].empty();
    }
    EXPECT_EQ(first_page_trials, 4) << "qfq and then empty, each on both hosts";
    EXPECT_TRUE(later_pages_unadjusted);

    https_.clear_log();
    EXPECT_EQ(fetch_tencent("600519", "", "", "1d", "").size(), 640u) << "without a start: one page";
    EXPECT_TRUE(fetch_tencent("12345").empty());
    EXPECT_TRUE(fetch_tencent("600519", "", "", "10分钟").empty());
    EXPECT_EQ(https_.request_count(), 2) << "one page on two hosts; bad code and 10分钟 ask nothing";
}

TEST_F(KlineSourcesTest, TencentMinuteWalkStopsAtAShortPage)
{
    // 1000 one-minute rows before the cut, in pages of 640 then 360... the
    // fake answers 640 twice and 639 on the third page.
    std::atomic<int> pages{0};
    https_handler_ = [&pages](const TestRequest& r) {
        const auto parts = split(param_of(r), ',');
        const std::string cut = parts[2];
        if (cut == "202601051501") // the probe at the start day
            return TestReply::text(Json{{"data", {{"sh600519", {{"m1", {{"202601051500", 1, 1, 1, 1, 1}}}}}}}}.dump());
        const int page = pages++;
        const int count = page < 2 ? 640 : 639;
        Json rows = Json::array();
        // Stamps count down from the cut; each page ends one minute before it.
        std::int64_t base = cut.empty() ? 202601141500 : std::stoll(cut);
        for (int i = count; i >= 1; --i) {
            const std::int64_t stamp = base - i; // not real clock minutes; the walk only orders them
            const double price = (i == 5 && page == 0) ? 0.0 : 10.0 + page;
            rows.push_back(Json::array(
                {std::to_string(stamp) + "00", price, price, price + 0.5, price - 0.5, i == 7 ? Json("") : Json(100)}));
        }
        return TestReply::text(Json{{"data", {{"sh600519", {{"m1", rows}}}}}}.dump());
    };
    const BarList bars = fetch_tencent("600519", "20260105", "", "1m", "");
    EXPECT_EQ(pages.load(), 3) << "the 639-row page ends the walk";
    EXPECT_EQ(bars.size(), 640u + 640u + 639u - 1u) << "the close-0 row is dropped";
    for (std::size_t i = 1; i < bars.size(); ++i)
        ASSERT_LT(bars[i - 1].date, bars[i].date);
    EXPECT_EQ(std::to_string(bars.front().date).size(), 12u);

    // A start beyond the kept history: exactly one probe, no bars.
    https_.clear_log();
    https_handler_ = [](const TestRequest& r) {
        return TestReply::text(Json{{"data", {{"sh600519", {{"m1", Json::array()}}}}}}.dump());
    };
    EXPECT_TRUE(fetch_tencent("600519", "20250101", "", "1m", "").empty());
    EXPECT_EQ(https_.request_count(), 2) << "one probe page asks both hosts";
}

TEST_F(KlineSourcesTest, TencentBadRepliesNeverCrash)
{
    https_handler_ = [](const TestRequest&) { return TestReply::text(R"({"data": [1, 2]})"); };
    EXPECT_THROW(fetch_tencent("600519"), std::exception) << "data as an array fails the source";
    https_handler_ = [](const TestRequest&) { return TestReply::text(std::string(300000, '\x01')); };
    EXPECT_TRUE(fetch_tencent("600519").empty());
    https_handler_ = [](const TestRequest&) {
        return TestReply::text(R"({"data": {"sh600519": {"qfqday": [["2026-01-05", "x", 1, 1, 1, 1], [1], "r",)"
                               R"( ["2026-01-06", 10, 10.5, 11, 9, ""], ["2026-01-07", 10, "nan", 11, 9, 5]]}}})");
    };
    const BarList bars = fetch_tencent("600519", "", "", "1d", "qfq");
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].date, 20260106);
    EXPECT_EQ(bars[0].volume, 0);
}

std::string ths_file(const std::string& data, const std::string& years = "{}")
{
    return "quotebridge_v6_line_hs_600519_01_last(" + Json{{"data", data}, {"year", Json::parse(years)}}.dump() + ")";
}

TEST_F(KlineSourcesTest, ThsYearsAndFiles)
{
    plain_handler_ = [](const TestRequest& r) {
        if (r.target == "/v6/line/hs_600519/01/last.js")
            return TestReply::text(ths_file("20241230,9,9.5,8.5,9.1,100;20250102,10,11,9,10.5,200,1;bad,1",
                                            R"({"2024": 1, "2025": 1, "x": 2})"));
        if (r.target == "/v6/line/hs_600519/01/2024.js")
            return TestReply::text(ths_file("20241230,9,9.6,8.6,9.2,150;20241231,9.2,9.9,9.1,9.8,"));
        return TestReply::text("missing", 404, "Not Found");
    };
    const BarList bars = fetch_ths("600519", "20200101", "20251231", "1d", "qfq");
    ASSERT_EQ(bars.size(), 3u);
    EXPECT_EQ(bars[0].date, 20241230);
    EXPECT_EQ(bars[0].close, 9.2) << "the year file's bar wins over the last file's";
    EXPECT_EQ(bars[1].volume, 0);
    EXPECT_EQ(bars[2].pre_close, 9.8);
    std::vector<std::string> targets;
    for (const TestRequest& r : plain_.requests())
        targets.push_back(r.target);
    EXPECT_EQ(targets,
              (std::vector<std::string>{"/v6/line/hs_600519/01/last.js", "/v6/line/hs_600519/01/last.js",
                                        "/v6/line/hs_600519/01/2024.js", "/v6/line/hs_600519/01/2025.js"}));

    // The years stay cached for 1800 s.
    plain_.clear_log();
    set_engine_clock([] { return kToday + 1799; }, [](double) {});
    fetch_ths("600519", "20240101", "20241231", "1d", "qfq");
    EXPECT_EQ(plain_.request_count(), 2);
    plain_.clear_log();
    set_engine_clock([] { return kToday + 1800; }, [](double) {});
    fetch_ths("600519", "20240101", "20241231", "1d", "qfq");
    EXPECT_EQ(plain_.request_count(), 3);

    plain_.clear_log();
    EXPECT_TRUE(fetch_ths("600519", "", "", "5m", "").empty());
    EXPECT_TRUE(fetch_ths("60051", "", "", "1d", "").empty());
    EXPECT_EQ(plain_.request_count(), 0);
    EXPECT_EQ(_fq_variant("hfq"), 2);
    EXPECT_EQ(_fq_variant(""), 1);
    EXPECT_EQ(_fq_variant("0"), 1);
    EXPECT_EQ(_fq_variant("xyz"), 0);
}

TEST_F(KlineSourcesTest, ThsBadFiles)
{
    plain_handler_ = [](const TestRequest& r) {
        if (r.target.find("/40/") != std::string::npos)
            return TestReply::text("no wrapper at all");
        if (r.target.find("/41/") != std::string::npos)
            return TestReply::text("cb({not json)");
        return TestReply::text(R"(cb({"data": "20250102,1,1,1,1,1", "year": [2025]}))");
    };
    EXPECT_TRUE(fetch_ths("600519", "", "", "30m", "").empty());
    EXPECT_TRUE(fetch_ths("600519", "", "", "30m", "qfq").empty());
    EXPECT_THROW(fetch_ths("600519", "", "", "30m", "hfq"), std::exception)
        << "a year member that is no object fails the source";
}

TEST_F(KlineSourcesTest, EastMoneyRequestAndConsistency)
{
    std::atomic<int> calls{0};
    https_handler_ = [&calls](const TestRequest&) {
        if (calls++ == 0)
            return TestReply::text("<html>busy</html>", 502, "Bad Gateway");
        Json rows = Json::array(
            {"2026-01-01,10.00,10.20,10.50,9.80,100,1000,1.0", "2026-01-02,10.0,10.2,10.5,10.1,100,1,1",
             "2026-01-05,10.0,10.2,10.5,9.9999995,100,1,1", "2026-01-06,0,10.2,10.5,9.8,100,1,1",
             "2026-01-07,10,x,10.5,9.8,100,1,1", "2026-01-08,10,10", "2026-01-01,10.00,10.20,10.60,9.80,300,1,1"});
        return TestReply::text(Json{{"rc", 0}, {"data", {{"code", "600519"}, {"klines", rows}}}}.dump());
    };
    const BarList bars = fetch_eastmoney("600519", "", "", "1d", "hfq");
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].date, 20260101);
    EXPECT_EQ(bars[0].high, 10.6) << "a later row of the same stamp replaces the earlier";
    EXPECT_EQ(bars[0].close, 10.2);
    EXPECT_EQ(bars[1].date, 20260105) << "a low above min(open, close) by less than 1e-6 is kept";
    const auto requests = https_.requests();
    ASSERT_EQ(requests.size(), 2u) << "IPv4 transport, then the second one";
    EXPECT_EQ(requests[0].target,
              "/api/qt/stock/kline/get?secid=1.600519&ut=e7c2a9d04b6f1e83c5a7d9b2e4f60c18"
              "&fields1=f1,f2,f3,f4,f5,f6&fields2=f51,f52,f53,f54,f55,f56,f57,f58&klt=101&fqt=2&beg=0&end=20500101"
              "&lmt=60000");
    EXPECT_NE(_em_kline_path("000001", "2026-01-01", "", "week", "").find("secid=0.000001"), std::string::npos);
    EXPECT_NE(_em_kline_path("000001", "2026-01-01", "", "week", "").find("klt=102&fqt=0&beg=20260101"),
              std::string::npos);
    EXPECT_NE(_em_kline_path("000001", "", "", "1M", "0").find("klt=103&fqt=1"), std::string::npos);
    EXPECT_NE(_em_kline_path("000001", "", "", "D", "qfq").find("klt=101&fqt=1"), std::string::npos);
    EXPECT_EQ(_em_kline_path("000001", "", "", "10分钟", ""), "");

    https_.clear_log();
    https_handler_ = [](const TestRequest&) { return TestReply::text("not json"); };
    EXPECT_TRUE(fetch_eastmoney("600519").empty());
    EXPECT_EQ(https_.request_count(), 1) << "a non-empty first body is final";
    https_handler_ = [](const TestRequest&) { return TestReply::text(R"({"data": [1]})"); };
    EXPECT_THROW(fetch_eastmoney("600519"), std::exception);
    https_handler_ = [](const TestRequest&) { return TestReply::text(R"({"data": null})"); };
    EXPECT_TRUE(fetch_eastmoney("600519").empty());
}

} // namespace
} // namespace brindle::bt
