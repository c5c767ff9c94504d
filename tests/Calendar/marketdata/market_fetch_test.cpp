// The fetch entry points against a local HTTPS stand-in of every service:
// chain order per kind and period, fallbacks, stale copies, counts, the
// search, budgets with hanging sources and the stop flag.
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QStringList>

#include <iconv.h>

#include <atomic>
#include <functional>
#include <thread>

#include "Calendar/core/live_threads.h"
#include "Calendar/marketdata/fake_market.h"
#include "Calendar/marketdata/market_fetch_log.h"
#include "Calendar/marketdata/market_kline.h"
#include "Calendar/marketdata/market_last_good.h"
#include "Calendar/marketdata/market_minute.h"
#include "Calendar/marketdata/market_quotes.h"
#include "Calendar/marketdata/market_search.h"
#include "Calendar/marketdata/market_source_health.h"
#include "market/market_chart_worker.h"
#include "net_ssl/http/fetch_failure_causes.h"
#include "net_ssl/http/http_abort.h"
#include "net_ssl/http/http_transport.h"
#include "net_ssl/net_error.h"
#include "support/signal_counter.h"
#include "support/temp_data_dir.h"
#include "support_net/faulty_replies.h"

namespace brindle {
namespace {

using testmarket::FakeMarket;
using testmarket::Hit;
using Clock = std::chrono::steady_clock;

std::string gb18030(const std::string& utf8)
{
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    std::string in = utf8;
    std::string out(in.size() * 4 + 16, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size();
    size_t ol = out.size();
    iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

std::string tencent_quotes(const QStringList& keys, const QString& price = "10.00")
{
    std::string out;
    for (const QString& key : keys) {
        QStringList f;
        for (int i = 0; i < 50; ++i)
            f << "0";
        f[1] = "名称" + key;
        f[2] = key.right(6);
        f[3] = price;
        out += QStringLiteral("v_%1=\"%2\";\n").arg(key, f.join('~')).toStdString();
    }
    return out;
}

std::string em_quotes(const std::vector<std::pair<std::string, int>>& codes)
{
    std::string out = R"({"data":{"diff":[)";
    for (size_t i = 0; i < codes.size(); ++i)
        out += (i ? "," : "") + std::string(R"({"f2":5.5,"f3":1,"f4":0.05,"f8":1,"f10":1,"f12":")") + codes[i].first
            + R"(","f13":)" + std::to_string(codes[i].second) + R"(,"f14":"东财"})";
    return out + "]}}";
}

std::string sina_future(const std::string& sym)
{
    std::string f = "3950.0,0,0,400,0,0,0,0,0,0,0,0,0,395,390";
    for (int i = 15; i < 49; ++i)
        f += ",0";
    return "var hq_str_nf_" + sym + "=\"" + f + ",沪深300\";\n";
}

const char* kTencentMinute = R"({"data":{"sh600519":{"data":{"data":["0930 10.00 100 100000","0931 10.10 200 202000"]},
    "qt":{"sh600519":["1","x","600519","10.1","9.90"]}}}})";
const char* kEmTrends = R"({"data":{"preClose":9.8,"trends":["2025-01-02 09:30,1,10.0,1,1,10,100,1"]}})";
const char* kTencentDay = R"({"data":{"sh600519":{"qfqday":[["2025-01-02","1","2","3","0.5","10"]]}}})";
const char* kTencentDayOnly = R"({"data":{"sh600519":{"day":[["2025-01-03","1","2","3","0.5","10"]]}}})";
const char* kEmKlines = R"({"data":{"klines":["2025-01-06,1,2,3,0.5,100,1000"]}})";

class MarketFetchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        market_source_health_reset();
        market_fetch_log_reset();
        market_last_good_reset();
        MarketEndpoints::set_current(market_.endpoints());
        HttpTransport t = HttpTransport::system();
        t.wall = [this] {
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count()
                + shift_.load();
        };
        HttpTransport::set_current(std::move(t));
    }
    void TearDown() override
    {
        market_.stop();
        HttpTransport::reset_current();
        MarketEndpoints::reset_current();
    }
    // Moves the wall clock: cool-downs end, results age.
    void later(double seconds) { shift_ = shift_.load() + seconds; }
    QStringList log_lines() const
    {
        QFile f(data_.file("market_fetch.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        lines.removeAll(QString());
        for (QString& l : lines)
            l = l.mid(21); // drop the time stamp
        return lines;
    }

    test::TempDataDir data_;
    FakeMarket market_;
    std::atomic<double> shift_{0};
};

std::string query_value(const std::string& target, const std::string& name)
{
    const auto at = target.find(name + "=");
    if (at == std::string::npos)
        return {};
    const auto from = at + name.size() + 1;
    return target.substr(from, target.find('&', from) - from);
}

TEST_F(MarketFetchTest, QuotesGoOutInBatchesOfFifty)
{
    QStringList keys;
    for (int i = 0; i < 120; ++i)
        keys << QStringLiteral("sz%1").arg(i, 6, 10, QLatin1Char('0'));
    market_.on("tq8", [](const Hit& h) {
        const QString list = QString::fromStdString(h.target.substr(8, h.target.find('&') - 8));
        return testnet::TestReply::text(tencent_quotes(list.split(',')));
    });
    const QuoteMap m = market_fetch_quotes(keys);
    EXPECT_EQ(m.size(), 120u);
    const auto hits = market_.hits();
    ASSERT_EQ(hits.size(), 3u);
    const int sizes[] = {50, 50, 20};
    for (int b = 0; b < 3; ++b) {
        const QString list = QString::fromStdString(hits[b].target.substr(8, hits[b].target.find('&') - 8));
        EXPECT_EQ(list, keys.mid(b * 50, sizes[b]).join(',')) << b;
        EXPECT_EQ(hits[b].referer, "https://gu.qq.com/");
    }
    EXPECT_EQ(market_fetch_quotes({"", ""}), QuoteMap{});
    EXPECT_EQ(market_.hits().size(), 3u);
}

TEST_F(MarketFetchTest, TencentPlainHostOnlyAfterAnAnswerWithoutQuotes)
{
    market_.on("tq8", "v_pv_none=\"1\";");
    market_.on("tq", tencent_quotes({"sh600519"}));
    const QuoteMap m = market_fetch_quotes({"sh600519"});
    EXPECT_EQ(m.at("sh600519").price, "10.00");
    ASSERT_EQ(market_.roles(), (std::vector<std::string>{"tq8", "tq"}));
    const auto hits = market_.hits();
    EXPECT_EQ(query_value(hits[0].target, "_t"), query_value(hits[1].target, "_t"));
    EXPECT_EQ(hits[1].target.substr(0, 14), "/q=sh600519&_t");

    // A failing UTF-8 host sends the batch to EastMoney instead.
    market_source_health_reset();
    market_.clear();
    market_.on("tq8", "", 500);
    market_.on("emq", em_quotes({{"600519", 1}}));
    EXPECT_EQ(market_fetch_quotes({"sh600519"}).at("sh600519").name, "东财");
    EXPECT_EQ(market_.roles(), (std::vector<std::string>{"tq8", "emq"}));
    const Hit em = market_.hits().back();
    EXPECT_EQ(query_value(em.target, "secids"), "1.600519");
    EXPECT_EQ(em.referer, "https://em.referer.test");
    EXPECT_EQ(log_lines(), QStringList{"行情源降级 quote 改用 eastmoney"});
}

TEST_F(MarketFetchTest, FallbackSourcesAndBeijingKeys)
{
    market_.on("tq8", "garbage");
    market_.on("tq", "garbage");
    market_.on("emq", "{not json");
    market_.on("sq", gb18030("var hq_str_sz430047=\"北交所样本" + std::string(40, ',') + "\";"));
    // Sina has no price for it: suspended, yet under the requested bj key too.
    const QuoteMap m = market_fetch_quotes({"bj430047", "hk00700"});
    ASSERT_TRUE(m.count("bj430047"));
    EXPECT_EQ(m.at("bj430047").name, "北交所样本");
    EXPECT_EQ(m.at("sz430047"), m.at("bj430047"));
    EXPECT_EQ(market_.roles(), (std::vector<std::string>{"tq8", "tq", "emq", "sq"}));
    EXPECT_EQ(market_.hits().back().target, "/list=sz430047") << "Hong Kong keys have no Sina symbol";
    EXPECT_EQ(market_.hits().back().referer, "https://sina.referer.test");
    const QStringList lines = log_lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("行情源降级 quote/eastmoney: invalid JSON")) << lines[0].toStdString();
    EXPECT_EQ(lines[1], "行情源降级 quote 改用 sina");

    // Tencent and EastMoney cool now; Sina, answering nothing, is the last hope.
    market_.clear();
    market_.on("sq", "");
    try {
        market_fetch_quotes({"sh600519"});
        FAIL();
    } catch (const std::runtime_error& e) {
        // Sina's empty answer, and the sources still cooling give their causes.
        EXPECT_EQ(std::string(e.what()), std::string(MARKET_NO_QUOTES_ERROR) + "：回复无法识别");
    }
    EXPECT_EQ(market_.roles(), std::vector<std::string>{"sq"});
}

TEST_F(MarketFetchTest, NoQuotesSaysWhyAfterTheLeadIn)
{
    for (const testnet::ServerFault& fault : testnet::server_faults()) {
        SCOPED_TRACE(fault.name);
        market_source_health_reset();
        market_.on_every_role([&fault](const Hit&) { return fault.reply; });
        try {
            market_fetch_quotes({"sh600519"}, fault.outlasts_any_wait() ? 2.5 : 60.0);
            ADD_FAILURE() << "quotes from a failing market";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), std::string(MARKET_NO_QUOTES_ERROR) + "：" + fault.cause);
        }
    }
    // Within the cool-down nothing is asked, and the causes of the last
    // failures are still told.
    market_.clear();
    try {
        market_fetch_quotes({"sh600519"});
        ADD_FAILURE() << "quotes from cooling sources";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), std::string(MARKET_NO_QUOTES_ERROR) + "：服务器返回 502");
    }
    EXPECT_TRUE(market_.hits().empty());
}

// A chart's series may be larger than a quote batch, but no answer is taken
// past its own bound.
TEST_F(MarketFetchTest, AnswersAreBoundedByWhatTheyHold)
{
    const std::string padding((std::size_t(3) << 19), ' '); // 1.5 MiB
    market_.on("tq8", tencent_quotes({"sh600519"}) + padding);
    market_.on("emh", std::string(R"({"data":{"klines":["2025-01-06,1,2,3,0.5,100,1000"]})") + padding + "}");
    {
        FetchFailureCauses causes;
        EXPECT_THROW(market_fetch_quotes({"sh600519"}), std::runtime_error);
        EXPECT_EQ(market_.hits_of("tq8").size(), 1u) << "a too large answer is not asked again";
        EXPECT_TRUE(causes.text().startsWith("回复数据过大")) << causes.text().toStdString();
    }
    const auto rows = market_fetch_kline("sz000001", 5);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->front().date, "2025-01-06");

    // A series that never ends stops too, and the chart's fetch tells why.
    market_source_health_reset();
    market_.on_every_role([](const Hit&) { return testnet::server_fault("endless")->reply; });
    FetchFailureCauses causes;
    EXPECT_FALSE(market_fetch_kline("sz000002", 60, "week"));
    EXPECT_EQ(causes.text(), "回复数据过大，已停止接收");
}

// The chart's thread hands the cause over with its empty answer, for the
// window's "K线加载失败" / "分时图加载失败" line.
TEST_F(MarketFetchTest, ChartAnswersWithoutDataCarryTheirCause)
{
    market_.on_every_role([](const Hit&) { return testnet::server_fault("cut")->reply; });
    MarketChartWorker worker;
    test::SignalCounter data(&worker, &MarketChartWorker::data_ready);
    start_thread(&worker);
    worker.submit({"kline", "sz000001", "day", 60});
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.count() == 1; }, 30000));
    worker.submit({"minute", "sz000001"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return data.count() == 2; }, 30000));
    worker.stop();
    ASSERT_TRUE(worker.wait(5000));
    for (int i = 0; i < 2; ++i) {
        const auto answer = data.at(i)[0].value<MarketChartAnswer>();
        SCOPED_TRACE(answer.request.mode.toStdString());
        EXPECT_FALSE(answer.rows && !answer.rows->empty());
        EXPECT_FALSE(answer.minute && !answer.minute->pts.empty());
        EXPECT_EQ(answer.cause, "连接中断，未收到完整回复");
    }
}

TEST_F(MarketFetchTest, FuturesGoToSinaFuturesOnly)
{
    market_.on("sq", sina_future("IF0") + sina_future("IH0"));
    QuoteMap m = market_fetch_quotes({"nf_IF0", "nf_ih0"});
    EXPECT_EQ(market_.roles(), std::vector<std::string>{"sq"});
    EXPECT_EQ(market_.hits()[0].target, "/list=nf_IF0,nf_IH0");
    EXPECT_EQ(m.at("nf_IF0").change, "10.00");

    // Stocks failing everywhere still leave the future's quote.
    market_.clear();
    m = market_fetch_quotes({"nf_IF0", "sh600519"});
    EXPECT_EQ(m.size(), 2u) << "IH0 came back unasked and is kept";
    EXPECT_EQ(market_.roles(), (std::vector<std::string>{"tq8", "emq", "sq", "sq"}));
}

TEST_F(MarketFetchTest, UnsafeKeysGoIntoNoRequest)
{
    market_.on("tq8", [](const Hit& h) { return testnet::TestReply::text(tencent_quotes({"sh600519"})); });
    market_fetch_quotes({"sh600519&x=1", "sh600519", "sh 600519"});
    ASSERT_EQ(market_.hits().size(), 1u);
    EXPECT_EQ(market_.hits()[0].target.substr(0, 20), "/utf8/q=sh600519&_t=");
    EXPECT_FALSE(market_fetch_minute("sh600519#x"));
    EXPECT_FALSE(market_fetch_kline("sh600519", 60, "day&x"));
    EXPECT_EQ(market_.hits().size(), 1u);
}

TEST_F(MarketFetchTest, MinuteChainAndStaleCopy)
{
    market_.on("tc", "", 502);
    market_.on("tcw", "");
    market_.on("emh", kEmTrends);
    const auto s = market_fetch_minute("  SH600519 ");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->pre, 9.8);
    EXPECT_FALSE(s->stale);
    EXPECT_EQ(market_.roles(), (std::vector<std::string>{"tc", "tcw", "emh"}));
    EXPECT_EQ(query_value(market_.hits()[0].target, "code"), "sh600519");
    EXPECT_EQ(query_value(market_.hits()[2].target, "secid"), "1.600519");

    // Twenty minutes later every source fails: the stale copy, logged once.
    market_.on("emh", "", 500);
    market_.on("sqs", "[]");
    later(20 * 60);
    for (int i = 0; i < 2; ++i) {
        const auto stale = market_fetch_minute("sh600519");
        ASSERT_TRUE(stale) << i;
        EXPECT_TRUE(stale->stale);
        EXPECT_EQ(stale->pts, s->pts);
        later(5 * 60);
    }
    EXPECT_EQ(log_lines().filter("分时全部数据源失败").size(), 1);
    EXPECT_EQ(log_lines().filter("分时全部数据源失败").first(), "分时全部数据源失败，使用上次成功数据 sh600519");
    later(6 * 60); // 31 minutes after the success
    EXPECT_FALSE(market_fetch_minute("sh600519"));
    EXPECT_FALSE(market_fetch_minute("   "));
}

TEST_F(MarketFetchTest, MinuteFuturesAndTencentSuccess)
{
    market_.on("sf", "/*x*/var _IF0=([[\"09:30\",\"4000\",\"3990\",\"5\",\"0\",\"3900\",\"d\"]]);");
    const auto f = market_fetch_minute("NF_IF0");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->pre, 3900);
    EXPECT_EQ(market_.roles(), std::vector<std::string>{"sf"});
    EXPECT_EQ(market_.hits()[0].target,
              "/futures/api/jsonp.php/var%20_IF0=/InnerFuturesNewService.getMinLine?symbol=IF0");

    market_.clear();
    market_.on("tc", kTencentMinute);
    ASSERT_TRUE(market_fetch_minute("sh600519"));
    EXPECT_EQ(market_.roles(), std::vector<std::string>{"tc"});
}

TEST_F(MarketFetchTest, KlineChainsPerPeriodAndCounts)
{
    market_.on("tfq", kTencentDayOnly);
    auto rows = market_fetch_kline("sh600519", 2);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->front().date, "2025-01-03") << "no qfqday: the day rows";
    EXPECT_EQ(market_.hits()[0].target, "/ifzqgtimg/appstock/app/newfqkline/get?param=sh600519,day,,,60,qfq");

    // New endpoint down: old endpoint, first host failing, web mirror answers.
    market_.clear();
    market_.on("tfq", "", 503);
    market_.on("tc", "<html>501</html>", 501);
    market_.on("tcw", R"({"data":{"sh600519":{"qfqweek":[["2025-01-06","1","2","3","0.5","10"]]}}})");
    rows = market_fetch_kline("sh600519", std::nullopt, "week");
    ASSERT_TRUE(rows);
    EXPECT_EQ(market_.roles(), (std::vector<std::string>{"tfq", "tc", "tcw"}));
    EXPECT_EQ(market_.hits()[2].target, "/appstock/app/fqkline/get?param=sh600519,week,,,60,qfq");

    // Minute periods: the minute endpoint, then EastMoney with klt 15.
    market_source_health_reset();
    market_.clear();
    market_.on("tc", "{}");
    market_.on("tcw", "{}");
    market_.on("emh", kEmKlines);
    rows = market_fetch_kline("sh600519", 500, "m15");
    ASSERT_TRUE(rows);
    EXPECT_EQ(market_.roles(), (std::vector<std::string>{"tc", "tcw", "emh"}));
    EXPECT_EQ(market_.hits()[0].target, "/appstock/app/kline/mkline?param=sh600519,m15,,500");
    EXPECT_EQ(query_value(market_.hits()[2].target, "klt"), "15");
    EXPECT_EQ(query_value(market_.hits()[2].target, "lmt"), "500");

    // "M15" is no minute period: the day list, where EastMoney and Sina decline.
    market_source_health_reset();
    market_.clear();
    market_.on("tfq", "{}");
    EXPECT_FALSE(market_fetch_kline("sh600519", 60, "M15"));
    EXPECT_EQ(market_.roles(), (std::vector<std::string>{"tfq", "tc", "tcw"}));

    // A futures key with a minute period: Sina futures alone, daily rows.
    market_.clear();
    market_.on("sf", "var _IF0=([{\"d\":\"2025-01-02\",\"o\":1,\"h\":2,\"l\":0.5,\"c\":1.5,\"v\":3}]);");
    rows = market_fetch_kline("nf_if0", 60, "m5");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->front().date, "2025-01-02");
    EXPECT_EQ(market_.roles(), std::vector<std::string>{"sf"});
}

TEST_F(MarketFetchTest, KlineLastGoodWithinTwoHours)
{
    market_.on("tfq", kTencentDay);
    const auto fresh = market_fetch_kline("sh600519", 60);
    ASSERT_TRUE(fresh);
    market_.on("tfq", "", 500);
    market_.on("tc", "", 500);
    market_.on("tcw", "", 500);
    market_.on("emh", "", 500);
    market_.on("sqs", "", 500);
    later(7199);
    EXPECT_EQ(market_fetch_kline("sh600519", 300), fresh);
    later(90); // cool-downs over; still within 600 s of the first note
    EXPECT_FALSE(market_fetch_kline("sh600519", 300)) << "7289 s old";
    EXPECT_EQ(log_lines().filter("K线全部数据源失败").size(), 1);
    EXPECT_EQ(log_lines().filter("K线全部数据源失败").first(), "K线全部数据源失败，使用上次成功数据 sh600519 day");
}

TEST_F(MarketFetchTest, KlineLastGoodRefusedPastTwoHours)
{
    market_.on("tfq", kTencentDay);
    ASSERT_TRUE(market_fetch_kline("sh600519"));
    market_.on("tfq", "", 500);
    later(7201);
    EXPECT_FALSE(market_fetch_kline("sh600519"));
}

TEST_F(MarketFetchTest, Search)
{
    market_.on("ts",
               R"(v_hint="sz~000001~\u5e73\u5b89\u94f6\u884c~x~y^sh~000001~\u4e0a\u8bc1\u6307\u6570~x~y^sz~2^";)");
    auto hits = market_fetch_search("0");
    ASSERT_EQ(hits.size(), 6u);
    EXPECT_EQ(hits[0].key, "nf_IF0");
    EXPECT_EQ(hits[3].key, "nf_IM0");
    EXPECT_EQ(hits[4], (SearchHit{"sz000001", "000001", "平安银行", "sz"}));
    EXPECT_EQ(hits[5], (SearchHit{"sh000001", "000001", "上证指数", "sh"}));

    market_.on("ts", R"(v_hint="N")");
    hits = market_fetch_search("沪指");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].key, "nf_IH0");
    EXPECT_EQ(market_.hits().back().target, "/s3/?t=all&q=%E6%B2%AA%E6%8C%87");
    EXPECT_TRUE(market_fetch_search("平安银行").empty());
    EXPECT_EQ(market_fetch_search("300").size(), 1u);
    EXPECT_EQ(market_fetch_search("期货").size(), 4u);
    EXPECT_TRUE(market_fetch_search("中证1000股指期货").empty()) << "10 characters: no futures";
    EXPECT_EQ(market_fetch_search("中证1000股指").size(), 4u) << "8 characters still match";
    hits = market_fetch_search("  If0  ");
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(market_.hits().back().target, "/s3/?t=all&q=%20%20If0%20%20");
    EXPECT_TRUE(market_fetch_search("").empty());

    // Real characters are kept; a malformed escape stays as it stands.
    market_.on("ts", "v_hint=\"sz~000002~万科A\\u12~x^sh~600000~\\u6d66发银行~x\"");
    hits = market_fetch_search("平安银行");
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].name, "万科A\\u12");
    EXPECT_EQ(hits[1].name, "浦发银行");

    market_.on("ts", "", 500);
    EXPECT_THROW(market_fetch_search("IF"), HttpError);
}

// Every source hangs: no try starts with 1 s or less of the budget left,
// none may outlast what is left, and the call ends with the stale copy. A
// hand-set clock stands for the time each hanging try uses up.
TEST_F(MarketFetchTest, HangingSourcesRespectTheBudget)
{
    market_.on("tc", kTencentMinute);
    ASSERT_TRUE(market_fetch_minute("sh600519"));
    market_source_health_reset();

    struct Try {
        std::string role;
        double left;    // of the budget when the try starts
        double allowed; // the whole-try timeout it was given
    };
    std::vector<Try> tries;
    auto clock = std::make_shared<Clock::time_point>(Clock::now());
    const double budget = 3.5;
    const Clock::time_point deadline =
        *clock + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(budget));
    const auto advance = [clock](double seconds) {
        *clock += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };
    HttpTransport t = HttpTransport::current();
    t.now = [clock] { return *clock; };
    t.pause = [advance](std::chrono::duration<double> d) { advance(d.count()); };
    t.fetch = [&](const HttpRequest& r) -> std::string {
        const std::string path = r.url.substr(r.url.find('/', r.url.find("//") + 2) + 1);
        tries.push_back({path.substr(0, path.find('/')), std::chrono::duration<double>(deadline - *clock).count(),
                         r.total_timeout.value_or(-1)});
        advance(r.total_timeout.value_or(r.timeout)); // hangs for all it may
        throw NetError(NetErrorKind::timeout, "timed out");
    };
    HttpTransport::set_current(std::move(t));

    const auto s = market_fetch_minute("sh600519", budget);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->stale);
    ASSERT_FALSE(tries.empty());
    EXPECT_EQ(tries.front().role, "tc");
    for (const Try& one : tries) {
        EXPECT_GT(one.left, 1.0) << one.role;
        EXPECT_GT(one.allowed, 0.0) << one.role;
        EXPECT_LE(one.allowed, one.left) << one.role;
    }
    EXPECT_LE(*clock, deadline) << "the budget was outlasted";
}

TEST_F(MarketFetchTest, StopFlagEndsARequestInFlight)
{
    market_.hang("tq8");
    std::atomic<bool> stop{false};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        HttpAbortScope scope(stop);
        QStringList keys;
        for (int i = 0; i < 120; ++i)
            keys << QStringLiteral("sz%1").arg(i, 6, 10, QLatin1Char('0'));
        try {
            market_fetch_quotes(keys);
        } catch (const std::exception&) {
        }
        done = true;
    });
    while (market_.hits().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    worker.join();
    EXPECT_TRUE(done);
    EXPECT_EQ(market_.hits().size(), 1u) << "no further source or batch after the stop";
    EXPECT_TRUE(_market_src_ready("quote", "tencent")) << "a stop is not the source's failure";
}

} // namespace
} // namespace brindle
