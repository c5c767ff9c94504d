// The opener as an ordinary HTTP client: status errors, redirects, gzip,
// chunked bodies, keep-alive, time-outs, broken connections and proxies.
#include <gtest/gtest.h>

#include <cstdlib>

#include "net_ssl/net_error.h"
#include "net_ssl/net_ssl.h"
#include "net_ssl/opener.h"
#include "support_net/scoped_env.h"
#include "support_net/test_http_server.h"
#include "support_net/trusted_test_pki.h"

namespace brindle {
namespace {

using testnet::TestHttpServer;
using testnet::TestReply;
using testnet::TestRequest;
using testnet::trusted_test_pki;

class OpenerTest : public ::testing::Test {
protected:
    TestHttpServer http_;
    TestHttpServer https_{trusted_test_pki().valid.cert, trusted_test_pki().valid.key};
};

TEST_F(OpenerTest, ErrorStatusReachesTheCallerWithStatusAndBody)
{
    for (TestHttpServer* server : {&http_, &https_}) {
        server->set_handler([](const TestRequest&) { return TestReply::text("nope", 403, "Forbidden"); });
        try {
            opener().get(server->url("/x"));
            FAIL() << "no error for 403";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.status(), 403);
            EXPECT_EQ(e.kind(), NetErrorKind::http_status);
            EXPECT_EQ(e.response().body, "nope");
            EXPECT_STREQ(e.what(), "HTTP Error 403: Forbidden");
        }
    }
}

TEST_F(OpenerTest, RedirectsAreFollowedAndTheFinalStatusCounts)
{
    https_.set_handler([this](const TestRequest& r) {
        if (r.target == "/old") {
            TestReply moved = TestReply::text("", 302, "Found");
            moved.headers.emplace_back("Location", https_.url("/new"));
            return moved;
        }
        if (r.target == "/gone") {
            TestReply moved = TestReply::text("", 301, "Moved Permanently");
            moved.headers.emplace_back("Location", "/missing");
            return moved;
        }
        if (r.target == "/missing")
            return TestReply::text("", 404, "Not Found");
        return TestReply::text("arrived");
    });
    const HttpResponse reply = opener().get(https_.url("/old"));
    EXPECT_EQ(reply.body, "arrived");
    EXPECT_EQ(reply.url, https_.url("/new"));
    EXPECT_EQ(reply.status, 200);
    try {
        opener().get(https_.url("/gone"));
        FAIL();
    } catch (const HttpError& e) {
        EXPECT_EQ(e.status(), 404);
    }
}

TEST_F(OpenerTest, GzipBodiesAreDecodedAndOnlyAskedForOnRequest)
{
    const std::string text(5000, 'z');
    http_.set_handler([&](const TestRequest&) {
        TestReply reply = TestReply::text(text);
        reply.gzip = true;
        return reply;
    });
    HttpRequest plain;
    plain.url = http_.url("/g");
    EXPECT_EQ(opener().open(plain).body, text);
    HttpRequest asking = plain;
    asking.accept_gzip = true;
    EXPECT_EQ(opener().open(asking).body, text);

    const auto log = http_.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_FALSE(log[0].has_header("Accept-Encoding"));
    EXPECT_NE(log[1].header("Accept-Encoding").find("gzip"), std::string::npos);
}

TEST_F(OpenerTest, BodyLongerThanTheCapIsRefusedAlsoWhenItArrivesGzipped)
{
    const std::string text(5000, 'z');
    http_.set_handler([&](const TestRequest& r) {
        TestReply reply = TestReply::text(text);
        reply.gzip = r.target == "/gz";
        return reply;
    });
    HttpRequest request;
    request.url = http_.url("/plain");
    request.max_body_bytes = 5000;
    EXPECT_EQ(opener().open(request).body, text);
    for (const char* target : {"/plain", "/gz"}) {
        SCOPED_TRACE(target);
        request.url = http_.url(target);
        request.max_body_bytes = 4999;
        try {
            opener().open(request);
            FAIL() << "no error for a long body";
        } catch (const NetError& e) {
            EXPECT_EQ(e.kind(), NetErrorKind::too_large);
            EXPECT_STREQ(e.what(), "the reply body is larger than 4999 bytes");
        }
    }
}

TEST_F(OpenerTest, StreamedBodyArrivesInBoundedChunks)
{
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "line " + std::to_string(i) + "\n";
    https_.set_handler([&](const TestRequest& r) {
        TestReply reply = TestReply::text(r.target == "/bad" ? "error page" : text, r.target == "/bad" ? 500 : 200);
        reply.chunked = true;
        return reply;
    });
    HttpRequest request;
    request.url = https_.url("/file");
    std::string received;
    std::size_t largest = 0;
    opener().open_stream(
        request,
        [&](const char* data, std::size_t size) {
            received.append(data, size);
            largest = std::max(largest, size);
            return true;
        },
        64);
    EXPECT_EQ(received, text);
    EXPECT_LE(largest, 64u);

    request.url = https_.url("/bad");
    bool sink_called = false;
    EXPECT_THROW(opener().open_stream(request,
                                      [&](const char*, std::size_t) {
                                          sink_called = true;
                                          return true;
                                      }),
                 HttpError);
    EXPECT_FALSE(sink_called);

    request.url = https_.url("/file");
    EXPECT_THROW(opener().open_stream(request, [](const char*, std::size_t) { return false; }), NetError);
}

TEST_F(OpenerTest, StreamedReplyHeadIsCheckedOnceBeforeTheBody)
{
    https_.set_handler([](const TestRequest& r) {
        TestReply reply = TestReply::text(r.target == "/empty" ? "" : "0123456789");
        reply.headers.emplace_back("X-Kind", r.target);
        return reply;
    });
    HttpRequest request;
    for (const char* path : {"/full", "/empty"}) {
        request.url = https_.url(path);
        std::vector<std::string> events;
        opener().open_stream(
            request,
            [&](const char* data, std::size_t size) {
                events.push_back("body " + std::string(data, size));
                return true;
            },
            4,
            [&](const HttpResponse& head) {
                events.push_back("head " + std::to_string(head.status) + " " + head.header("X-Kind").value_or(""));
                return true;
            });
        if (std::string(path) == "/full")
            EXPECT_EQ(events, (std::vector<std::string>{"head 200 /full", "body 0123", "body 4567", "body 89"}));
        else
            EXPECT_EQ(events, (std::vector<std::string>{"head 200 /empty"})) << "an empty body has a head too";
    }

    request.url = https_.url("/full");
    bool sink_called = false;
    try {
        opener().open_stream(
            request, [&](const char*, std::size_t) { return sink_called = true; }, 4,
            [](const HttpResponse&) { return false; });
        FAIL() << "a refused head ends the transfer";
    } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), NetErrorKind::transfer);
    }
    EXPECT_FALSE(sink_called);
}

TEST_F(OpenerTest, SequentialRequestsOfAThreadShareOneConnection)
{
    for (int i = 0; i < 4; ++i)
        opener().get(https_.url("/k"));
    EXPECT_EQ(https_.connection_count(), 1);

    HttpRequest fresh;
    fresh.url = https_.url("/f");
    fresh.fresh_connection = true;
    opener().open(fresh);
    opener().open(fresh);
    EXPECT_EQ(https_.connection_count(), 3);

    std::thread other([&] { opener().get(https_.url("/t")); });
    other.join();
    EXPECT_EQ(https_.connection_count(), 4) << "each thread has its own handle";
}

TEST_F(OpenerTest, PostSendsBodyAndHeadersInOrder)
{
    http_.set_handler([](const TestRequest& r) { return TestReply::text("got " + r.body); });
    const HttpResponse reply =
        opener().post(http_.url("/api"), R"({"a": "ping"})",
                      {{"Content-Type", "application/json"}, {"X-QX-Token", "t0k"}, {"Accept", ""}});
    EXPECT_EQ(reply.body, R"(got {"a": "ping"})");
    const TestRequest seen = http_.requests().at(0);
    EXPECT_EQ(seen.method, "POST");
    EXPECT_EQ(seen.header("Content-Type"), "application/json");
    EXPECT_EQ(seen.header("X-QX-Token"), "t0k");
    EXPECT_FALSE(seen.has_header("Accept")) << "an empty value removes the client's header";
    EXPECT_FALSE(seen.has_header("Expect"));
}

struct FailureCase {
    const char* name;
    TestReply::Action action;
    int delay_ms;
    NetErrorKind kind;
    // The client's wait, which also bounds its connection and handshake: a
    // failure the server makes is given time to come on a loaded machine.
    double timeout;
};

class OpenerFailure : public ::testing::TestWithParam<FailureCase> { };

TEST_P(OpenerFailure, TransportFailuresAreTypedNetErrors)
{
    TestHttpServer server(trusted_test_pki().valid.cert, trusted_test_pki().valid.key);
    server.set_handler([](const TestRequest&) {
        TestReply reply = TestReply::text("partial body");
        reply.action = GetParam().action;
        reply.delay_ms = GetParam().delay_ms;
        return reply;
    });
    HttpRequest request;
    request.url = server.url("/");
    request.timeout = GetParam().timeout;
    try {
        opener().open(request);
        FAIL() << "no error";
    } catch (const HttpError&) {
        FAIL() << "a transport failure is not a status error";
    } catch (const TlsError&) {
        FAIL() << "not a TLS failure";
    } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), GetParam().kind) << e.what();
        if (GetParam().kind == NetErrorKind::timeout)
            EXPECT_NE(std::string(e.what()).find("timed out"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenerFailure,
    ::testing::Values(FailureCase{"closed", TestReply::Action::close, 0, NetErrorKind::transfer, 30.0},
                      FailureCase{"truncated", TestReply::Action::truncate_body, 0, NetErrorKind::transfer, 30.0},
                      FailureCase{"silent", TestReply::Action::respond, 4000, NetErrorKind::timeout, 2.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenerErrors, BadUrlsAndRefusedConnections)
{
    for (const char* url : {"ftp://127.0.0.1/file", "not a url", "file:///etc/passwd"}) {
        try {
            opener().get(url);
            FAIL() << url;
        } catch (const NetError& e) {
            EXPECT_EQ(e.kind(), NetErrorKind::bad_url) << url;
        }
    }
    int port;
    {
        TestHttpServer gone;
        port = gone.port();
    }
    try {
        opener().get("http://127.0.0.1:" + std::to_string(port) + "/");
        FAIL();
    } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), NetErrorKind::connect) << e.what();
    }
}

TEST(OpenerProxy, ProxyComesFromTheEnvironment)
{
    TestHttpServer proxy;
    proxy.set_handler([](const TestRequest& r) { return TestReply::text("via proxy " + r.target); });
    testnet::ScopedEnv env("http_proxy", proxy.url(""));
    testnet::ScopedEnv no_proxy("no_proxy", "localhost");
    const HttpResponse reply = opener().get("http://quotes.example.invalid/q?x=1");
    EXPECT_EQ(reply.body, "via proxy http://quotes.example.invalid/q?x=1");
}

} // namespace
} // namespace brindle
