#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "bt_core/keepalive_transport.h"
#include "bt_core/tickvault_client.h"
#include "net_ssl/host_lookup.h"
#include "net_ssl/request_stop_scope.h"
#include "support_net/test_http_server.h"
#include "support_net/trusted_test_pki.h"

namespace brindle::bt {
namespace {

using testnet::TestHttpServer;
using testnet::TestReply;
using testnet::TestRequest;

class TransportTest : public ::testing::Test {
protected:
    TransportTest() : server_(testnet::trusted_test_pki().valid.cert, testnet::trusted_test_pki().valid.key) { }

    TestHttpServer server_;
};

TEST_F(TransportTest, OneConnectionPerThread)
{
    server_.set_handler([](const TestRequest& r) { return TestReply::text("body of " + r.target); });
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(_http_get(server_.url("/q?i=" + std::to_string(i)), 5.0), "body of /q?i=" + std::to_string(i));
    EXPECT_EQ(server_.connection_count(), 1);

    std::vector<std::thread> threads;
    std::atomic<int> good{0};
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 3; ++i)
                good += _http_get(server_.url("/t"), 5.0) == "body of /t";
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(good.load(), 9);
    EXPECT_EQ(server_.connection_count(), 4);

    const auto requests = server_.requests();
    EXPECT_EQ(requests[0].header("Accept-Encoding"), "identity");
    EXPECT_EQ(requests[0].header("Connection"), "keep-alive");
    EXPECT_FALSE(requests[0].has_header("User-Agent"));
}

TEST_F(TransportTest, OneConnectionPerThreadAlsoAcrossServers)
{
    TestHttpServer other(testnet::trusted_test_pki().valid.cert, testnet::trusted_test_pki().valid.key);
    server_.set_handler([](const TestRequest& r) { return TestReply::text("a" + std::to_string(r.connection)); });
    other.set_handler([](const TestRequest& r) { return TestReply::text("b" + std::to_string(r.connection)); });
    std::thread([&] {
        EXPECT_EQ(_http_get(server_.url("/1"), 5.0), "a1");
        EXPECT_EQ(_http_get(server_.url("/2"), 5.0), "a1") << "kept alive";
        EXPECT_EQ(_http_get(other.url("/3"), 5.0), "b1");
        // The switch closed the first server's connection: it is opened anew.
        EXPECT_EQ(_http_get(server_.url("/4"), 5.0), "a2");
        EXPECT_EQ(_http_get(other.url("/5"), 5.0), "b2");
    }).join();
    EXPECT_EQ(server_.connection_count(), 2);
    EXPECT_EQ(other.connection_count(), 2);
}

TEST_F(TransportTest, ServerClosedIdleConnectionIsReopened)
{
    server_.set_handler([](const TestRequest& r) {
        TestReply reply = TestReply::text("n" + std::to_string(r.connection));
        reply.close_after = true;
        return reply;
    });
    EXPECT_EQ(_http_get(server_.url("/a"), 5.0), "n1");
    EXPECT_EQ(_http_get(server_.url("/b"), 5.0), "n2");
    EXPECT_EQ(server_.connection_count(), 2);
}

TEST_F(TransportTest, ErrorStatusIsAskedTwiceThenRaised)
{
    server_.set_handler([](const TestRequest&) { return TestReply::text("missing", 404, "Not Found"); });
    try {
        _http_get(server_.url("/x"), 5.0);
        FAIL() << "a 404 must raise";
    } catch (const TickvaultHttpError& e) {
        EXPECT_STREQ(e.what(), "tickvault http 404");
    }
    EXPECT_EQ(server_.request_count(), 2);

    server_.set_handler([](const TestRequest&) { return TestReply::text("", 204, "No Content"); });
    EXPECT_THROW(_http_get(server_.url("/x"), 5.0), TickvaultHttpError);
}

TEST_F(TransportTest, GzipUndoneAndBadGzipKept)
{
    server_.set_handler([](const TestRequest& r) {
        TestReply reply = TestReply::text("{\"rows\": [1, 2, 3]}");
        if (r.target == "/gz")
            reply.gzip = true;
        else
            reply.headers.emplace_back("Content-Encoding", "gzip");
        return reply;
    });
    EXPECT_EQ(_http_get(server_.url("/gz"), 5.0), "{\"rows\": [1, 2, 3]}");
    EXPECT_EQ(_http_get(server_.url("/bad"), 5.0), "{\"rows\": [1, 2, 3]}");
}

TEST_F(TransportTest, CallerHeadersWinAndFailuresNameTheirCause)
{
    _http_get(server_.url("/h"), 5.0, {{"Accept-Encoding", "gzip"}, {"X-QX-Token", "t"}});
    const auto request = server_.requests().back();
    EXPECT_EQ(request.header("Accept-Encoding"), "gzip");
    EXPECT_EQ(request.header("X-QX-Token"), "t");

    try {
        _http_get("https://127.0.0.1:1/none", 2.0);
        FAIL();
    } catch (const TickvaultHttpError& e) {
        EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
    }
    TestHttpServer untrusted(testnet::trusted_test_pki().untrusted.cert, testnet::trusted_test_pki().untrusted.key);
    try {
        _http_get(untrusted.url("/"), 5.0);
        FAIL();
    } catch (const TickvaultHttpError& e) {
        std::string text = e.what();
        for (char& ch : text)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        EXPECT_NE(text.find("ssl"), std::string::npos) << e.what();
    }
}

// A listener on ::1 that counts the connections it accepts and drops them.
class DroppingIpv6Listener {
public:
    explicit DroppingIpv6Listener(int port)
    {
        fd_ = ::socket(AF_INET6, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in6 addr{};
        addr.sin6_family = AF_INET6;
        addr.sin6_port = htons(static_cast<uint16_t>(port));
        addr.sin6_addr = in6addr_loopback;
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd_, 8) == 0;
        if (bound_)
            thread_ = std::thread([this] {
                while (!stop_) {
                    pollfd p{fd_, POLLIN, 0};
                    if (::poll(&p, 1, 50) > 0) {
                        const int c = ::accept(fd_, nullptr, nullptr);
                        if (c >= 0) {
                            ++accepted_;
                            ::close(c);
                        }
                    }
                }
            });
    }
    ~DroppingIpv6Listener()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        ::close(fd_);
    }
    bool bound() const { return bound_; }
    int accepted() const { return accepted_; }

private:
    int fd_ = -1;
    bool bound_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

TEST_F(TransportTest, Ipv4OnlyGet)
{
    server_.set_handler([](const TestRequest& r) {
        if (r.target == "/missing")
            return TestReply::text("<html>error page</html>", 404, "Not Found");
        TestReply reply = TestReply::text("{\"data\": {\"klines\": []}}");
        reply.chunked = r.target == "/chunked";
        reply.gzip = r.target == "/gz";
        return reply;
    });
    DroppingIpv6Listener v6(server_.port());
    if (!v6.bound())
        GTEST_SKIP() << "no IPv6 loopback to listen on";
    // The listener catches what reaches ::1 on the port: a plain request
    // there is taken and dropped.
    EXPECT_THROW(_http_get("https://[::1]:" + std::to_string(server_.port()) + "/plain", 5.0), TickvaultHttpError);
    const int reached = v6.accepted();
    EXPECT_GE(reached, 1);
    EXPECT_EQ(_ipv4_http_get("localhost", "/chunked", 5.0, server_.port()), "{\"data\": {\"klines\": []}}");
    EXPECT_EQ(_ipv4_http_get("127.0.0.1", "/plain", 5.0, server_.port()), "{\"data\": {\"klines\": []}}");
    EXPECT_EQ(_ipv4_http_get("127.0.0.1", "/missing", 5.0, server_.port()), "")
        << "an error page is no body, so the second transport runs";
    EXPECT_EQ(testnet::gzip_compress("{\"data\": {\"klines\": []}}"),
              _ipv4_http_get("127.0.0.1", "/gz", 5.0, server_.port()))
        << "content coding is left in place";
    EXPECT_EQ(_ipv4_http_get("::1", "/plain", 5.0, server_.port()), "");
    EXPECT_EQ(v6.accepted(), reached) << "never an IPv6 connection";
    const auto request = server_.requests().front();
    EXPECT_EQ(request.header("Connection"), "close");
    EXPECT_EQ(request.header("Accept"), "*/*");
    EXPECT_NE(request.header("User-Agent").find("Chrome/120.0"), std::string::npos);
}

// A stand-in for the system resolver: answers named hosts with loopback,
// or holds each lookup until it is let go (a name that fails slowly).
class FakeResolver {
public:
    explicit FakeResolver(bool hold) : hold_(hold)
    {
        set_host_lookup([this](const std::string& host, int, bool, std::string& error) {
            std::unique_lock lock(mutex_);
            asked_.push_back(host);
            changed_.notify_all();
            if (hold_)
                changed_.wait_for(lock, std::chrono::seconds(30), [this] { return released_; });
            ++finished_;
            changed_.notify_all();
            error = "not found";
            return hold_ ? std::vector<std::string>{} : std::vector<std::string>{"127.0.0.1"};
        });
    }
    ~FakeResolver()
    {
        release();
        set_host_lookup({});
        // The abandoned helper threads hold `this`: wait until they are out.
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(30), [this] { return finished_ == asked_.size(); });
    }
    void wait_for_lookup()
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(10), [this] { return !asked_.empty(); });
    }
    void release()
    {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> asked()
    {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    std::size_t finished()
    {
        std::lock_guard lock(mutex_);
        return finished_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    const bool hold_;
    bool released_ = false;
    std::vector<std::string> asked_;
    std::size_t finished_ = 0;
};

TEST(TransportLookupTest, AStopDuringASlowNameLookupEndsTheRequestWithoutWaitingForIt)
{
    FakeResolver resolver(true);
    std::atomic<bool> stop{false};
    std::thread stopper([&] {
        resolver.wait_for_lookup();
        stop = true;
    });
    const RequestStopScope scope([&stop] { return stop.load(); });
    try {
        _http_get("http://tickvault.invalid:7899/?cmd=vals", 12.0);
        ADD_FAILURE() << "a stopped request gave a body";
    } catch (const TickvaultHttpError& e) {
        EXPECT_NE(std::string(e.what()).find("aborted"), std::string::npos) << e.what();
    }
    stopper.join();
    EXPECT_EQ(resolver.asked(), std::vector<std::string>{"tickvault.invalid"}) << "one attempt, no second one";
    EXPECT_EQ(resolver.finished(), 0u) << "the request returned while its lookup still ran";
}

TEST(TransportLookupTest, NamesLookedUpBeforehandReachTheirServerAndAreKept)
{
    FakeResolver resolver(false);
    TestHttpServer plain;
    plain.set_handler([](const TestRequest& r) { return TestReply::text("body of " + r.target); });
    const RequestStopScope scope([] { return false; });
    const std::string base = "http://tickvault.test:" + std::to_string(plain.port());
    EXPECT_EQ(_http_get(base + "/a", 5.0), "body of /a");
    EXPECT_EQ(_http_get(base + "/b", 5.0), "body of /b");
    EXPECT_EQ(resolver.asked(), std::vector<std::string>{"tickvault.test"});
    EXPECT_EQ(plain.requests().back().header("Host"), "tickvault.test:" + std::to_string(plain.port()));
}

// The client's stop test reaches every request of a fetch, on the batch
// threads of a minute window too: a stopped run is not held by a server
// name that fails slowly.
TEST(TransportLookupTest, AStoppedClientFetchLeavesItsSlowLookupsBehind)
{
    for (const char* frequency : {"1d", "1m"}) {
        FakeResolver resolver(true);
        TickvaultClient client("tickvault.invalid", 7899, 12.0, false, false);
        std::atomic<bool> stop{false};
        client.set_stop_test([&stop] { return stop.load(); });
        std::thread stopper([&] {
            resolver.wait_for_lookup();
            stop = true;
        });
        EXPECT_TRUE(client.get_one("600519", "20250102", "20250228", frequency).empty()) << frequency;
        stopper.join();
        EXPECT_FALSE(resolver.asked().empty()) << frequency;
        EXPECT_EQ(resolver.finished(), 0u) << frequency << ": the fetch returned while its lookups still ran";
        EXPECT_NE(client.tickvault_last_error().value_or("").find("aborted"), std::string::npos) << frequency;
    }
}

} // namespace
} // namespace brindle::bt
