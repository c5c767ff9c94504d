// The HTTP GET the quote and chart sources fetch through
// (_market_http_get): tries, pauses and deadlines against a scripted clock,
// and the real exchange (headers, status errors, gzip, GB18030) against local
// servers.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "net_ssl/http/http_get.h"
#include "net_ssl/http/http_transport.h"
#include "net_ssl/net_error.h"
#include "net_ssl/net_ssl.h"
#include "net_ssl/opener.h"
#include "net_ssl/request_stop_scope.h"
#include "net_ssl/transfer_cut.h"
#include "support_net/test_http_server.h"
#include "support_net/trusted_test_pki.h"

namespace brindle {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testnet::TestHttpServer;
using testnet::TestReply;
using testnet::TestRequest;

const QString kUrl = "https://quotes.test/q?code=sh600000";

// A transport on a hand-driven clock: every exchange is recorded
// and answered by `answer`, which may also move the clock.
class ScriptedGet : public ::testing::Test {
protected:
    void SetUp() override
    {
        HttpTransport t;
        t.now = [this] { return now_; };
        t.pause = [this](std::chrono::duration<double> d) {
            pauses_.push_back(d.count());
            now_ += std::chrono::duration_cast<Clock::duration>(d);
        };
        t.fetch = [this](const HttpRequest& r) {
            sent_.push_back(r);
            return answer_(r);
        };
        HttpTransport::set_current(std::move(t));
    }
    void TearDown() override { HttpTransport::reset_current(); }

    HttpDeadline in(double seconds) const
    {
        return now_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    Clock::time_point now_ = Clock::time_point(1000s);
    std::vector<HttpRequest> sent_;
    std::vector<double> pauses_;
    std::function<std::string(const HttpRequest&)> answer_ = [](const HttpRequest&) { return std::string("ok"); };
};

NetError connection_refused()
{
    return NetError(NetErrorKind::connect, "Connection refused");
}

TEST_F(ScriptedGet, LastSecondOfTheDeadlineSendsNothing)
{
    for (double left : {0.8, 1.0}) {
        try {
            _market_http_get(kUrl, 12, in(left));
            FAIL() << left;
        } catch (const NetError& e) {
            EXPECT_TRUE(e.is_timeout());
            EXPECT_STREQ(e.what(), "market fetch budget exhausted");
        }
    }
    EXPECT_TRUE(sent_.empty());
}

struct TimeoutCase {
    double timeout;
    std::optional<double> deadline_in;
    double expected;
};

TEST_F(ScriptedGet, PerTryTimeoutFollowsTimeoutAndDeadline)
{
    const TimeoutCase cases[] = {
        {12, 3.0, 3.0}, {0.5, 10.0, 1.0}, {0.5, std::nullopt, 0.5}, {0, std::nullopt, 12.0}, {-1, std::nullopt, 12.0},
        {5, 30.0, 5.0}, {0, 4.5, 4.5},
    };
    for (const TimeoutCase& c : cases) {
        sent_.clear();
        _market_http_get(kUrl, c.timeout, c.deadline_in ? in(*c.deadline_in) : std::nullopt);
        ASSERT_EQ(sent_.size(), 1u);
        EXPECT_DOUBLE_EQ(sent_[0].timeout, c.expected) << c.timeout;
        if (c.deadline_in)
            EXPECT_EQ(sent_[0].total_timeout, c.expected) << "a try never outlives the deadline";
        else
            EXPECT_FALSE(sent_[0].total_timeout.has_value());
    }
}

TEST_F(ScriptedGet, TriesAndPausesAfterTransportFailures)
{
    answer_ = [](const HttpRequest&) -> std::string { throw connection_refused(); };
    const std::pair<int, int> cases[] = {{0, 1}, {-3, 1}, {1, 1}, {2, 2}, {5, 5}};
    for (const auto& [retries, tries] : cases) {
        sent_.clear();
        pauses_.clear();
        try {
            _market_http_get(kUrl, 12, std::nullopt, retries);
            FAIL();
        } catch (const NetError& e) {
            EXPECT_EQ(e.kind(), NetErrorKind::connect) << "the last error passes unchanged";
        }
        EXPECT_EQ(static_cast<int>(sent_.size()), tries) << retries;
        EXPECT_EQ(pauses_, std::vector<double>(tries, 0.15)) << "a pause also follows the final try";
    }
}

// A worker that is stopping (its stop test holds, or the exit cut every
// transfer) is not kept for a pause and another try after a failure.
TEST_F(ScriptedGet, AStoppingWorkerIsNotTriedAgain)
{
    answer_ = [](const HttpRequest&) -> std::string { throw connection_refused(); };
    const std::pair<const char*, std::function<void()>> stops[] = {
        {"stop test", [] {}},
        {"transfers cut", [] { cut_all_transfers(); }},
    };
    for (const auto& [name, stop] : stops) {
        SCOPED_TRACE(name);
        sent_.clear();
        pauses_.clear();
        const RequestStopScope stopping([&name = name] { return std::string(name) == "stop test"; });
        stop();
        EXPECT_THROW(_market_http_get(kUrl, 12, std::nullopt, 5), NetError);
        _allow_transfers_again();
        EXPECT_EQ(sent_.size(), 1u);
        EXPECT_TRUE(pauses_.empty());
    }
}

TEST_F(ScriptedGet, RetryCanSucceed)
{
    answer_ = [this](const HttpRequest&) -> std::string {
        if (sent_.size() == 1)
            throw NetError(NetErrorKind::timeout, "timed out");
        return "second time";
    };
    EXPECT_EQ(_market_http_get(kUrl), "second time");
    EXPECT_EQ(pauses_, std::vector<double>{0.15});
}

TEST_F(ScriptedGet, StatusErrorIsPassedOnAtOnce)
{
    answer_ = [](const HttpRequest&) -> std::string {
        HttpResponse r;
        r.status = 403;
        throw HttpError(r);
    };
    try {
        _market_http_get(kUrl, 12, in(30), 5);
        FAIL();
    } catch (const HttpError& e) {
        EXPECT_EQ(e.status(), 403);
    }
    EXPECT_EQ(sent_.size(), 1u);
    EXPECT_TRUE(pauses_.empty());
}

TEST_F(ScriptedGet, FailureNearTheDeadlineEndsWithoutPause)
{
    answer_ = [this](const HttpRequest&) -> std::string {
        now_ += 2100ms; // the try used its time; 0.9 s remain
        throw connection_refused();
    };
    try {
        _market_http_get(kUrl, 12, in(3.0), 3);
        FAIL();
    } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), NetErrorKind::connect) << "that failure, not the budget error";
    }
    EXPECT_EQ(sent_.size(), 1u);
    EXPECT_TRUE(pauses_.empty());
}

TEST_F(ScriptedGet, BudgetRunningOutDuringThePauseDropsTheEarlierError)
{
    answer_ = [this](const HttpRequest&) -> std::string {
        now_ += 1900ms; // 1.1 s remain, the pause leaves 0.95 s
        throw connection_refused();
    };
    try {
        _market_http_get(kUrl, 12, in(3.0), 3);
        FAIL();
    } catch (const NetError& e) {
        EXPECT_STREQ(e.what(), "market fetch budget exhausted");
    }
    EXPECT_EQ(sent_.size(), 1u);
    EXPECT_EQ(pauses_.size(), 1u);
}

TEST_F(ScriptedGet, HeadersAreExactlyTheFourInOrder)
{
    _market_http_get("https://holidays.test/2025", 12);
    _market_http_get(kUrl, 12, std::nullopt, 2, "https://quote.eastmoney.test/");
    ASSERT_EQ(sent_.size(), 2u);
    const HttpHeaders expected{{"User-Agent", _MARKET_UA},
                               {"Referer", HTTP_DEFAULT_REFERER},
                               {"Cache-Control", "no-cache"},
                               {"Pragma", "no-cache"}};
    EXPECT_EQ(sent_[0].headers, expected);
    EXPECT_EQ(sent_[0].method, "GET");
    EXPECT_FALSE(sent_[0].accept_gzip);
    EXPECT_EQ(sent_[1].headers[1].second, "https://quote.eastmoney.test/");
}

TEST_F(ScriptedGet, UnusableUrlFailsOutsideTheTries)
{
    EXPECT_THROW(_market_http_get("not a url"), NetError);
    EXPECT_THROW(_market_http_get("ftp://quotes.test/x"), NetError);
    EXPECT_TRUE(sent_.empty());
    EXPECT_TRUE(pauses_.empty());
}

TEST(MarketDecode, Utf8FirstThenGb18030WithReplacement)
{
    const struct {
        std::string bytes;
        QString text;
    } cases[] = {
        {"v_sh600000=\"1~abc\";", "v_sh600000=\"1~abc\";"},
        {"\xe4\xb8\xad\xe6\x96\x87", QString::fromUtf8("中文")},
        {"\xd6\xd0\xce\xc4\xd0\xd0\xc7\xe9", QString::fromUtf8("中文行情")},
        {"\xa8\xa6\x94\x39\xfc\x36", QString::fromUtf8("é😀")},
        {"\xff\xfe abc\x81", QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd abc\xef\xbf\xbd")},
        {"\xd6\xd0\x81\x30", QString::fromUtf8("中\xef\xbf\xbd")},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_http_decode_body(c.bytes), c.text) << c.bytes;
}

// Against local servers through the real opener.
class MarketOverNetwork : public ::testing::Test {
protected:
    void SetUp() override { HttpTransport::reset_current(); }
    TestHttpServer server_{testnet::trusted_test_pki().valid.cert, testnet::trusted_test_pki().valid.key};
};

TEST_F(MarketOverNetwork, HeadersOnTheWireAndGb18030Body)
{
    server_.set_handler([](const TestRequest&) {
        TestReply reply;
        reply.body = "v_sh600000=\"1~\xc6\xd6\xb7\xa2\xd2\xf8\xd0\xd0~600000\";"; // 浦发银行
        reply.headers.emplace_back("Content-Type", "text/plain; charset=GBK");
        return reply;
    });
    EXPECT_EQ(_market_http_get(QString::fromStdString(server_.url("/q=sh600000"))),
              QString::fromUtf8("v_sh600000=\"1~浦发银行~600000\";"));
    const TestRequest seen = server_.requests().at(0);
    EXPECT_EQ(seen.header("User-Agent"), _MARKET_UA);
    EXPECT_EQ(seen.header("Referer"), HTTP_DEFAULT_REFERER);
    EXPECT_EQ(seen.header("Cache-Control"), "no-cache");
    EXPECT_EQ(seen.header("Pragma"), "no-cache");
    EXPECT_FALSE(seen.has_header("Accept-Encoding")) << "no compression is asked for";
}

TEST_F(MarketOverNetwork, GzipBodySentAnywayIsDecoded)
{
    server_.set_handler([](const TestRequest&) {
        TestReply reply = TestReply::text("{\"data\": [\"行情\"]}");
        reply.gzip = true;
        return reply;
    });
    EXPECT_EQ(_market_http_get(QString::fromStdString(server_.url("/k"))), QString::fromUtf8("{\"data\": [\"行情\"]}"));
}

TEST_F(MarketOverNetwork, ForbiddenIsOneRequest)
{
    server_.set_handler([](const TestRequest&) { return TestReply::text("", 403, "Forbidden"); });
    try {
        _market_http_get(QString::fromStdString(server_.url("/f")), 5, Clock::now() + 20s);
        FAIL();
    } catch (const HttpError& e) {
        EXPECT_EQ(e.status(), 403);
    }
    EXPECT_EQ(server_.request_count(), 1);
}

TEST_F(MarketOverNetwork, BrokenConnectionsAreRetried)
{
    // A server of its own: a keep-alive connection left over from another
    // test would add the client's own stale-connection retry.
    TestHttpServer hangs_up(testnet::trusted_test_pki().valid.cert, testnet::trusted_test_pki().valid.key);
    hangs_up.set_handler([](const TestRequest&) {
        TestReply reply;
        reply.action = TestReply::Action::close;
        return reply;
    });
    try {
        _market_http_get(QString::fromStdString(hangs_up.url("/c")));
        FAIL();
    } catch (const HttpError&) {
        FAIL() << "no status arrived";
    } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), NetErrorKind::transfer) << e.what();
    }
    EXPECT_EQ(hangs_up.request_count(), 2);
    EXPECT_EQ(hangs_up.connection_count(), 2);
}

TEST_F(MarketOverNetwork, UntrustedServerFailsWithTheTlsError)
{
    TestHttpServer stranger(testnet::trusted_test_pki().untrusted.cert, testnet::trusted_test_pki().untrusted.key);
    EXPECT_THROW(_market_http_get(QString::fromStdString(stranger.url("/")), 5, std::nullopt, 1), TlsError);
}

TEST(MarketOpener, TakenOnceForAllThreadsAndAgainAfterAFailure)
{
    std::atomic<const Opener*> slot{nullptr};
    std::mutex lock;
    std::atomic<int> taken{0};
    std::atomic<bool> fail{true};
    const auto source = [&]() -> const Opener& {
        ++taken;
        if (fail.exchange(false))
            throw NetError(NetErrorKind::tls, "no trust store");
        // Slow, so that the other threads arrive while the first one takes it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return opener();
    };
    EXPECT_THROW(http_opener_once(slot, lock, source), NetError);
    EXPECT_EQ(slot.load(), nullptr);

    const Opener* seen[6] = {};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&, i] {
            while (!go)
                std::this_thread::yield();
            seen[i] = &http_opener_once(slot, lock, source);
        });
    go = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(taken.load(), 2); // the failed try and one more
    for (const Opener* o : seen)
        EXPECT_EQ(o, &opener());
    // The program's own is the TLS module's opener.
    EXPECT_EQ(&_market_opener(), &opener());
}

} // namespace
} // namespace brindle
