// The source chain, health counters, cool-downs, fetch log and last-good
// store on a hand-driven clock with scripted source steps.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

#include <unistd.h>

#include <stdexcept>

#include "Calendar/core/data_paths.h"
#include "Calendar/marketdata/market_chain.h"
#include "Calendar/marketdata/market_fetch_log.h"
#include "Calendar/marketdata/market_last_good.h"
#include "Calendar/marketdata/market_source_health.h"
#include "net_ssl/http/http_abort.h"
#include "net_ssl/http/http_transport.h"
#include "support/temp_data_dir.h"

namespace brindle {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class MarketChainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        market_source_health_reset();
        market_fetch_log_reset();
        market_last_good_reset();
        HttpTransport t = HttpTransport::system();
        t.now = [this] { return steady_; };
        t.wall = [this] { return wall_; };
        HttpTransport::set_current(std::move(t));
    }
    void TearDown() override { HttpTransport::reset_current(); }

    void advance(double seconds)
    {
        wall_ += seconds;
        steady_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    // A step that records its call and answers with `result` (or throws).
    MarketAttempt<KlineRows> step(const QString& name, std::optional<KlineRows> result, const char* error = nullptr,
                                  double takes = 0)
    {
        return {name, [=, this](MarketTimePoint) -> std::optional<KlineRows> {
                    calls_.push_back(name);
                    advance(takes);
                    if (error)
                        throw std::runtime_error(error);
                    return result;
                }};
    }

    QStringList log_lines() const
    {
        QFile f(data_.file("market_fetch.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        lines.removeAll(QString());
        return lines;
    }
    QString stamped(const QString& msg) const
    {
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(wall_ * 1000)).toString("yyyy-MM-dd HH:mm:ss") + "  "
            + msg;
    }

    test::TempDataDir data_;
    double wall_ = 1767225600.0; // 2026-01-01 00:00 UTC
    Clock::time_point steady_ = Clock::time_point(5000s);
    QStringList calls_;
    const KlineRows rows_{{"2026-01-02", 1, 2, 3, 0.5, 10}};
};

TEST_F(MarketChainTest, FallbackIsCountedCooledAndLogged)
{
    const auto got = _market_chain<KlineRows>("kline", {step("a", std::nullopt, "boom"), step("b", rows_)}, 15);
    EXPECT_EQ(got, rows_);
    const SourceReport r = market_source_report();
    EXPECT_EQ(r.at("kline").at("a"), (SourceStat{0, 1, "boom"}));
    EXPECT_EQ(r.at("kline").at("b"), (SourceStat{1, 0, ""}));
    EXPECT_EQ(log_lines(), QStringList{stamped("行情源降级 kline 改用 b")});
    EXPECT_FALSE(_market_src_ready("kline", "a"));
    EXPECT_TRUE(_market_src_ready("quote", "a")) << "cool-downs are per kind";

    // While a cools, it is skipped; b still stands at position 1.
    calls_.clear();
    advance(89);
    EXPECT_EQ(_market_chain<KlineRows>("kline", {step("a", rows_), step("b", rows_)}, 15), rows_);
    EXPECT_EQ(calls_, QStringList{"b"});
    advance(1);
    EXPECT_TRUE(_market_src_ready("kline", "a"));
    calls_.clear();
    _market_chain<KlineRows>("kline", {step("a", rows_), step("b", rows_)}, 15);
    EXPECT_EQ(calls_, QStringList{"a"});
    const SourceStat a = market_source_report().at("kline").at("a");
    EXPECT_EQ(a, (SourceStat{1, 1, "boom"})) << "a success keeps the last failure text";
    EXPECT_TRUE(_market_src_ready("kline", "a"));
}

TEST_F(MarketChainTest, EmptyAnswersAndAllCooling)
{
    EXPECT_FALSE(_market_chain<KlineRows>("kline", {step("a", KlineRows{}), step("b", std::nullopt)}, 15));
    EXPECT_EQ(market_source_report().at("kline").at("a"), (SourceStat{0, 1, "empty payload"}));
    EXPECT_EQ(log_lines(), QStringList{stamped("行情源降级 kline/b: 空数据")});

    calls_.clear();
    EXPECT_FALSE(_market_chain<KlineRows>("kline", {step("a", rows_), step("b", rows_)}, 15));
    EXPECT_TRUE(calls_.isEmpty());
    EXPECT_EQ(market_source_report().at("kline").at("a").fail, 1);
    EXPECT_EQ(log_lines().size(), 1);
}

TEST_F(MarketChainTest, SpentBudgetStopsSilently)
{
    EXPECT_FALSE(_market_chain<KlineRows>("minute", {step("a", std::nullopt, "slow", 15), step("b", rows_)}, 15));
    EXPECT_EQ(calls_, QStringList{"a"});
    EXPECT_EQ(market_source_report().at("minute").count("b"), 0u);
    EXPECT_TRUE(_market_src_ready("minute", "b"));
    EXPECT_TRUE(log_lines().isEmpty());
}

TEST_F(MarketChainTest, ErrorTextIsCutAndLogged)
{
    const std::string long_text(300, 'x');
    _market_chain<KlineRows>("quote", {step("a", std::nullopt, "first"), step("b", std::nullopt, long_text.c_str())},
                             10);
    EXPECT_EQ(market_source_report().at("quote").at("b").last, QString(160, 'x'));
    EXPECT_EQ(log_lines(), QStringList{stamped("行情源降级 quote/b: " + QString(300, 'x'))});
}

TEST_F(MarketChainTest, StopFlagEndsTheChainWithoutBlame)
{
    std::atomic<bool> stop{false};
    HttpAbortScope scope(stop);
    auto stopping = MarketAttempt<KlineRows>{"a", [&](MarketTimePoint) -> std::optional<KlineRows> {
                                                 calls_.push_back("a");
                                                 stop = true;
                                                 throw std::runtime_error("request aborted");
                                             }};
    EXPECT_FALSE(_market_chain<KlineRows>("kline", {stopping, step("b", rows_)}, 15));
    EXPECT_EQ(calls_, QStringList{"a"});
    EXPECT_TRUE(_market_src_ready("kline", "a"));
    EXPECT_EQ(market_source_report().at("kline").count("a"), 0u);
}

TEST_F(MarketChainTest, ReportStartsWithThreeKinds)
{
    const SourceReport r = market_source_report();
    ASSERT_EQ(r.size(), 3u);
    for (const char* kind : {"quote", "minute", "kline"})
        EXPECT_TRUE(r.at(kind).empty());
    _market_src_ok("quote", "tencent");
    EXPECT_EQ(market_source_report().at("quote").at("tencent"), (SourceStat{1, 0, ""}));
}

TEST_F(MarketChainTest, LogThrottle)
{
    _market_src_log("m");
    advance(299);
    _market_src_log("m");
    EXPECT_EQ(log_lines().size(), 1);
    advance(1);
    _market_src_log("m");
    EXPECT_EQ(log_lines().size(), 2);
    _market_src_log("n", 0);
    _market_src_log("n", 0);
    EXPECT_EQ(log_lines().size(), 4);
    _market_src_log("s", 600);
    advance(599);
    _market_src_log("s", 600);
    EXPECT_EQ(log_lines().size(), 5);
    advance(1);
    _market_src_log("s", 600);
    EXPECT_EQ(log_lines().last(), stamped("s"));
}

TEST_F(MarketChainTest, LogFolderMadeWhenMissingAndReadOnlyIsSilent)
{
    const QString sub = data_.path() + "/deeper/CData";
    set_data_dir_override(sub);
    _market_src_log("made", 0);
    EXPECT_TRUE(QFile::exists(sub + "/market_fetch.log"));
    if (geteuid() != 0) {
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_NO_THROW(_market_src_log("lost", 0));
        QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    set_data_dir_override(data_.path());
}

TEST_F(MarketChainTest, LastGoodAges)
{
    const QString key = market_last_good_key("minute", "sh600519");
    EXPECT_FALSE(market_recall_series(key, 1800));
    IntradaySeries s;
    s.pre = 10;
    s.pts = {{"0930", 10, 1, 1}};
    _market_remember(key, s);
    EXPECT_EQ(market_recall_series(key, 0), s);
    advance(1800);
    EXPECT_EQ(market_recall_series(key, 1800), s);
    advance(1);
    EXPECT_FALSE(market_recall_series(key, 1800));
    s.pre = 11;
    _market_remember(key, s);
    EXPECT_EQ(market_recall_series(key, 1800)->pre, 11);
    EXPECT_FALSE(market_recall_klines(key, 1800)) << "kinds never meet";
    EXPECT_FALSE(market_recall_klines(market_last_good_key("kline", "sh600519", "day"), 7200));
    _market_remember(market_last_good_key("kline", "sh600519", "day"), rows_);
    EXPECT_FALSE(market_recall_klines(market_last_good_key("kline", "sh600519", "week"), 7200));
}

} // namespace
} // namespace brindle
