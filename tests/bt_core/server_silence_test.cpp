// The bound on a wait for a data server that gives no usable answer: the
// tracker on a hand-set clock, and backtests against loopback servers that
// stall or trickle, which end with the server's silence as their cause.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "bt_core/engine_clock.h"
#include "bt_core/engine_settings.h"
#include "bt_core/grid_driver.h"
#include "bt_core/response_cache.h"
#include "bt_core/server_silence.h"
#include "bt_core/tickvault_client.h"
#include "bt_core/tickvault_fake_server.h"
#include "support/manual_clock.h"
#include "support_net/faulty_replies.h"

namespace brindle::bt {
namespace {

using brindle::test::ManualClock;
using test::FakeTickvault;
using test::TickvaultQueryParts;
using testnet::TestReply;

TEST(ServerSilence, OnlyTimeWithARequestOutCountsAndAnAnswerEndsTheWait)
{
    ManualClock clock;
    ServerSilence silence(30, clock.reader());
    EXPECT_FALSE(silence.waiting());
    clock.advance(100); // nothing asked: no wait
    EXPECT_EQ(silence.waited(), 0);

    silence.request_sent();
    EXPECT_TRUE(silence.waiting());
    clock.advance(24); // two attempts of 12 s
    silence.request_ended(false);
    EXPECT_EQ(silence.waited(), 24);
    EXPECT_FALSE(silence.waiting());
    clock.advance(50); // the online sources' turn is not the server's
    EXPECT_EQ(silence.waited(), 24);
    EXPECT_FALSE(silence.silent());

    silence.request_sent();
    silence.request_sent(); // a second fetch thread asks meanwhile
    clock.advance(5);
    EXPECT_EQ(silence.waited(), 29);
    silence.request_ended(false);
    EXPECT_EQ(silence.waited(), 29) << "the other request still waits";
    clock.advance(1);
    EXPECT_TRUE(silence.silent());
    // A usable answer ends the silence; the request still out waits afresh.
    silence.request_sent();
    silence.request_ended(true);
    EXPECT_EQ(silence.waited(), 0);
    clock.advance(3);
    EXPECT_EQ(silence.waited(), 3);
    silence.request_ended(false);
    EXPECT_FALSE(silence.waiting());

    silence.request_sent();
    clock.advance(40);
    EXPECT_TRUE(silence.silent());
    silence.request_ended(false);
    EXPECT_TRUE(silence.silent()) << "silent until an answer or a new run";
    silence.reset();
    EXPECT_EQ(silence.waited(), 0);
    EXPECT_FALSE(silence.silent());
}

// The client asks the loopback server itself, not a relay.
std::optional<std::string> no_relay(const char* name)
{
    return std::string(name) == "TICKVAULT_URL" ? std::optional<std::string>("") : std::nullopt;
}

const std::string kNoBars =
    "未取到真实行情（网络/行情接口不可用，或股票代码无效），已中止回测，以免用模拟数据得出虚假收益。"
    "请检查代码后重试。原因：";

nlohmann::ordered_json daily_request(const std::string& codes)
{
    return {{"type", "grid"}, {"codes", codes}, {"start", "20250102"}, {"end", "20250110"}, {"freq", "1d"}};
}

// A loopback Tickvault server whose answers the test scripts, a client
// without online or synthetic fallback, and no pauses between the retries.
class SilentServerRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        reload_engine(no_relay);
        set_default_cache_dir("");
        set_engine_clock({}, [](double) {});
    }
    void TearDown() override
    {
        set_engine_clock({}, {});
        reload_engine(no_relay);
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(server_.port()); }
    std::string run_error(TickvaultClient& client)
    {
        return run_grid(client, daily_request("600519")).to_json().value("error", "");
    }

    FakeTickvault server_;
    std::atomic<int> requests_{0};
};

// A server that takes every request and never answers: each attempt ends
// at its own time-out, and the run gives up once the server has kept it
// waiting 30 s, saying so and what the waits ended in.
TEST_F(SilentServerRun, AStalledServerEndsTheRunWithItsSilenceAsTheCause)
{
    ManualClock clock;
    // Each attempt waits long enough for the server's thread to take its
    // request and move the clock on a loaded machine: an attempt that ended
    // first would be followed by one more.
    TickvaultClient client("127.0.0.1", server_.port(), 2.0, false, false);
    client.set_silence(30, clock.reader());
    std::mutex seen_lock; // the server's threads write what the test reads
    std::optional<ServerWait> wait_seen;
    server_.set_script([&](const TickvaultQueryParts&, TestReply& reply) {
        const int n = ++requests_;
        // The clock moves while the client waits on this very request.
        if (n == 2) {
            clock.advance(12);
            const std::lock_guard guard(seen_lock);
            wait_seen = client.server_wait();
        } else if (n == 3) {
            clock.advance(18);
        }
        reply = testnet::server_fault("stall")->reply;
        return true;
    });
    EXPECT_EQ(run_error(client), kNoBars + "服务器 " + base() + " 已 30 秒无有效回复（连接服务器超时）");
    const std::lock_guard guard(seen_lock);
    ASSERT_TRUE(wait_seen);
    EXPECT_EQ(wait_seen->server, base());
    EXPECT_EQ(wait_seen->seconds, 12);
    // Both attempts of the first query and one of the second; a silent
    // server is asked nothing more, the retry included.
    EXPECT_EQ(requests_, 3);
    EXPECT_FALSE(client.server_wait());
}

// A server that sends a byte now and then never lets a time-out per
// operation fire; the bound on the whole wait ends it.
TEST_F(SilentServerRun, ATricklingServerIsCutAtTheBound)
{
    TickvaultClient client("127.0.0.1", server_.port(), 5.0, false, false);
    client.set_silence(1.0);
    server_.set_script([this](const TickvaultQueryParts&, TestReply& reply) {
        ++requests_;
        reply = testnet::server_fault("trickle")->reply; // 80 s of bytes
        return true;
    });
    EXPECT_EQ(run_error(client), kNoBars + "服务器 " + base() + " 已 1 秒无有效回复");
    EXPECT_EQ(requests_, 1);
    EXPECT_EQ(client.tickvault_last_error().value_or("").find("timed out"), 0u)
        << "the diagnostic hint reads it as a time-out";
}

// A slow server that answers is no silent one, however long the run.
TEST_F(SilentServerRun, EveryUsableAnswerStartsTheWaitAgain)
{
    ManualClock clock;
    TickvaultClient client("127.0.0.1", server_.port(), 5.0, false, false);
    client.set_silence(30, clock.reader());
    server_.set_script([&](const TickvaultQueryParts&, TestReply&) {
        ++requests_;
        clock.advance(20);
        return false; // the fake's own bars
    });
    for (const char* code : {"600519", "000001", "600000"})
        EXPECT_FALSE(client.get_one(code, "20250102", "20250110", "1d").empty()) << code;
    EXPECT_EQ(requests_, 3);
    EXPECT_EQ(clock.now(), 1060);
    // A new run starts with nothing waited.
    client.reset_source_stats();
    EXPECT_FALSE(client.server_wait());
}

} // namespace
} // namespace brindle::bt
