#include "cloud_api/cloud_api.h"

#include "net_ssl/request_stop_scope.h"
#include "support_net/test_http_server.h"
#include "support_net/trusted_test_pki.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace brindle;
using brindle::testnet::TestHttpServer;
using brindle::testnet::TestReply;
using brindle::testnet::TestRequest;

namespace {

class PkiEnvironment : public ::testing::Environment {
public:
    void SetUp() override { brindle::testnet::trusted_test_pki(); }
};
[[maybe_unused]] auto* const g_env = ::testing::AddGlobalTestEnvironment(new PkiEnvironment);

// A local HTTPS endpoint trusted through the test CA; the client is aimed at it.
class CloudApiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto& pki = brindle::testnet::trusted_test_pki();
        server_ = std::make_unique<TestHttpServer>(pki.valid.cert, pki.valid.key);
        cloud_api::set_cloud_api_url(server_->url("/qx/cloud.php"));
    }
    void TearDown() override
    {
        cloud_api::set_cloud_api_url({});
        cloud_api::set_token_getter(nullptr);
    }
    void reply_with(int status, std::string body)
    {
        server_->set_handler([status, body](const TestRequest&) {
            TestReply reply = TestReply::text(body, status, status == 200 ? "OK" : "Status");
            reply.headers = {{"Content-Type", "application/json"}};
            return reply;
        });
    }

    // Replies only once the test has its answer (or after a minute), so the
    // client's wait surely runs out first, however slow the machine.
    void hold_replies()
    {
        {
            std::lock_guard<std::mutex> guard(hold_lock_);
            released_flag_ = false;
        }
        server_->set_handler([this](const TestRequest&) {
            std::unique_lock<std::mutex> guard(hold_lock_);
            released_.wait_for(guard, std::chrono::seconds(60), [this] { return released_flag_; });
            return TestReply::text(R"({"ok": true})");
        });
    }
    void release_replies()
    {
        std::lock_guard<std::mutex> guard(hold_lock_);
        released_flag_ = true;
        released_.notify_all();
    }

    // The requests the server has logged, once it has logged `wanted` (ten
    // seconds at most): its threads log a request when they have read it,
    // which on a loaded machine can come after the client gave up waiting.
    int requests_logged(int wanted) const
    {
        QElapsedTimer waited;
        waited.start();
        while (server_->request_count() < wanted && waited.elapsed() < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return server_->request_count();
    }

    // Declared before the server: its connection threads use them until it stops.
    std::mutex hold_lock_;
    std::condition_variable released_;
    bool released_flag_ = false;
    std::unique_ptr<TestHttpServer> server_;
};

TEST_F(CloudApiTest, RequestCarriesFixedHeadersAndOrderedBody)
{
    reply_with(200, R"({"ok": true, "data": 1})");
    cloud_api::set_token_getter([] { return QStringLiteral("tok-123"); });
    Json params = Json::object();
    params["z"] = "最后";
    params["a"] = "replaced";
    params["m"] = Json::array({1, 2});
    EXPECT_EQ(cloud_api::call("sync_put", params), Json(1));

    ASSERT_EQ(server_->request_count(), 1);
    const TestRequest req = server_->requests().front();
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, "/qx/cloud.php");
    EXPECT_EQ(req.body, "{\"z\": \"最后\", \"a\": \"sync_put\", \"m\": [1, 2]}");
    EXPECT_EQ(req.header("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(req.header("Accept"), "application/json");
    EXPECT_EQ(req.header("User-Agent"), "BrindleCalendar-Cloud/1.0");
    EXPECT_EQ(req.header("Connection"), "close");
    EXPECT_EQ(req.header("Accept-Encoding"), "identity");
    EXPECT_EQ(req.header("X-QX-Token"), "tok-123");
}

TEST_F(CloudApiTest, TokenHeaderOnlyWhenGetterGivesOne)
{
    reply_with(200, R"({"ok": true})");
    const std::vector<std::function<QString()>> getters = {
        nullptr, [] { return QString(); }, []() -> QString { throw std::runtime_error("engine gone"); }};
    for (const auto& getter : getters) {
        server_->clear_log();
        cloud_api::set_token_getter(getter);
        EXPECT_TRUE(cloud_api::call("ping").is_null());
        ASSERT_EQ(server_->request_count(), 1);
        EXPECT_FALSE(server_->requests().front().has_header("X-QX-Token"));
        EXPECT_EQ(server_->requests().front().body, "{\"a\": \"ping\"}");
    }
}

TEST_F(CloudApiTest, ReplyTable)
{
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::optional<Json> data; // success when set
        std::string code;
        int error_status;
        std::string message;
    };
    const Case cases[] = {
        {"ok_without_data", 200, R"({"ok": true})", Json(), "", 0, ""},
        {"ok_with_zero", 200, R"({"ok": true, "data": 0})", Json(0), "", 0, ""},
        {"ok_one_empty_list", 200, R"({"ok": 1, "data": []})", Json::array(), "", 0, ""},
        {"success_under_500", 500, R"({"ok": true, "data": {"x": 1}})", Json{{"x", 1}}, "", 0, ""},
        {"ok_false_bare", 200, R"({"ok": false})", std::nullopt, "unknown", 200, "云服务错误：unknown"},
        {"expired_401", 401, R"({"ok": false, "error": "expired"})", std::nullopt, "expired", 401,
         "登录已过期，请重新登录。"},
        {"unknown_code", 200, R"({"ok": false, "error": "weird_code"})", std::nullopt, "weird_code", 200,
         "云服务错误：weird_code"},
        {"array_reply", 200, "[1, 2]", std::nullopt, "unknown", 200, "云服务错误：unknown"},
        {"html_502", 502, "<html><body>Bad Gateway</body></html>", std::nullopt, "bad_response", 502,
         "服务端返回异常（HTTP 502）"},
        {"empty_body", 200, "", std::nullopt, "bad_response", 200, "服务端返回异常（HTTP 200）"},
        {"server_network_code", 200, R"({"error": "network"})", std::nullopt, "network", 200,
         "网络不可用，请检查网络连接。"},
        {"backend_unavailable", 503, R"({"ok": 0, "error": "backend_unavailable"})", std::nullopt,
         "backend_unavailable", 503, "服务端暂时无法连接数据库，请稍后再试。"},
        {"nested_100000_deep", 200, std::string(100000, '[') + std::string(100000, ']'), std::nullopt, "bad_response",
         200, "服务端返回的数据嵌套过深（超过 256 层）"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_->clear_log();
        reply_with(c.status, c.body);
        if (c.data) {
            EXPECT_EQ(cloud_api::call("ping"), *c.data);
        } else {
            try {
                cloud_api::call("ping");
                ADD_FAILURE() << "no error";
            } catch (const CloudError& e) {
                EXPECT_EQ(e.code(), c.code);
                EXPECT_EQ(e.status(), c.error_status);
                EXPECT_EQ(std::string(e.what()), c.message);
            }
        }
        EXPECT_EQ(server_->connection_count(), static_cast<int>(&c - cases) + 1) << "a reply is never retried";
    }
}

TEST(CloudErrorTest, MessageRules)
{
    EXPECT_STREQ(CloudError("bad_old").what(), "原口令不正确。");
    EXPECT_STREQ(CloudError("bad_old", std::string("自己的话")).what(), "自己的话");
    EXPECT_STREQ(CloudError("bad_old", std::string()).what(), "原口令不正确。");
    EXPECT_EQ(CloudError("").code(), "unknown");
    EXPECT_STREQ(CloudError("").what(), "云服务错误：unknown");
    EXPECT_EQ(error_text().size(), 18u);
    EXPECT_EQ(error_text().front().first, "no_token");
    EXPECT_EQ(error_text().back().first, "timeout");
}

TEST_F(CloudApiTest, ConnectionDroppedTwiceIsNetworkAfterOneRetry)
{
    server_->set_handler([](const TestRequest&) {
        TestReply reply;
        reply.action = TestReply::Action::close;
        return reply;
    });
    QElapsedTimer clock;
    clock.start();
    try {
        cloud_api::call("sync_list");
        ADD_FAILURE() << "no error";
    } catch (const CloudError& e) {
        EXPECT_EQ(e.code(), "network");
        EXPECT_EQ(e.status(), 0);
        EXPECT_STREQ(e.what(), "网络不可用：连接中断，未收到完整回复");
    }
    EXPECT_EQ(server_->request_count(), 2);
    EXPECT_GE(clock.elapsed(), 300) << "the retry comes after the pause";
}

// A reply past its bound came over a working network: the user reads the
// cause alone, and asking again would only fetch the same reply.
TEST_F(CloudApiTest, AReplyPastItsBoundIsToldWithoutBlamingTheNetwork)
{
    reply_with(200, R"({"ok": true, "data": ")" + std::string(std::size_t(1) << 20, 'x') + R"("})");
    try {
        cloud_api::call("device_list");
        ADD_FAILURE() << "no error";
    } catch (const CloudError& e) {
        EXPECT_EQ(e.code(), "too_large");
        EXPECT_EQ(e.status(), 0);
        EXPECT_STREQ(e.what(), "回复数据过大，已停止接收");
    }
    EXPECT_EQ(server_->request_count(), 1);
}

// A stop asked while a call fails (取消, the exit) ends it there, told as
// cancelled: the pause and the second try are not waited for.
TEST_F(CloudApiTest, AStopAskedDuringAFailedTryEndsTheCall)
{
    std::atomic<bool> stop{false};
    server_->set_handler([&stop](const TestRequest&) {
        stop = true;
        TestReply reply;
        reply.action = TestReply::Action::close;
        return reply;
    });
    const RequestStopScope scope([&stop] { return stop.load(); });
    try {
        cloud_api::call("sync_list");
        ADD_FAILURE() << "no error";
    } catch (const CloudError& e) {
        EXPECT_EQ(e.code(), "aborted");
        EXPECT_STREQ(e.what(), "请求已取消");
    }
    EXPECT_EQ(server_->request_count(), 1);
}

TEST_F(CloudApiTest, RefusedPortGivesNetwork)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd); // nobody listens on this port now
    cloud_api::set_cloud_api_url("https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/qx/cloud.php");
    try {
        cloud_api::call("ping");
        ADD_FAILURE() << "no error";
    } catch (const CloudError& e) {
        EXPECT_EQ(e.code(), "network");
        EXPECT_EQ(e.status(), 0);
        EXPECT_STREQ(e.what(), "网络不可用：无法连接服务器（连接被拒绝）");
    }
    EXPECT_FALSE(cloud_api::available(1.0));
}

// Without a service address (the built-in one names the reserved .invalid
// domain) nothing is sent and the user reads why; a host that does not
// resolve is told in Chinese too, never in the library's English.
TEST_F(CloudApiTest, UnsetOrUnresolvableAddressesReadInChinese)
{
    const struct {
        const char* url;
        const char* message;
    } cases[] = {
        {"https://cloud.brindlecal.invalid/qx/cloud.php", "无法连接云服务：未设置服务地址"},
        {"https://nohost.brindle-test.example./qx/cloud.php", "网络不可用：找不到服务器（域名无法解析）"},
    };
    for (const auto& c : cases) {
        cloud_api::set_cloud_api_url(c.url);
        try {
            cloud_api::call("register");
            ADD_FAILURE() << "no error for " << c.url;
        } catch (const CloudError& e) {
            EXPECT_EQ(e.code(), "network");
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(CloudApiTest, TimeoutTwiceIsTimeout)
{
    hold_replies();
    try {
        cloud_api::call("sync_total", Json::object(), 1.0);
        ADD_FAILURE() << "no error";
    } catch (const CloudError& e) {
        EXPECT_EQ(e.code(), "timeout");
        EXPECT_EQ(e.status(), 0);
        EXPECT_STREQ(e.what(), "网络不可用：连接服务器超时");
    }
    release_replies();
    EXPECT_EQ(requests_logged(2), 2);
}

TEST_F(CloudApiTest, TimeoutOnFirstAttemptThenReply)
{
    // The first answer is held back until the retry has arrived, so the first
    // attempt surely timed out; the retry is answered at once, well inside
    // its own wait however loaded the machine is.
    hold_replies();
    server_->set_handler([this](const TestRequest& req) {
        if (req.connection == 1) {
            std::unique_lock<std::mutex> guard(hold_lock_);
            released_.wait_for(guard, std::chrono::seconds(60), [this] { return released_flag_; });
            return TestReply::text(R"({"ok": true, "data": "first"})");
        }
        release_replies();
        return TestReply::text(R"({"ok": true, "data": "second"})");
    });
    EXPECT_EQ(cloud_api::call("sync_get", Json{{"module", "tasks"}}, 2.0), Json("second"));
    EXPECT_EQ(server_->request_count(), 2);
}

// A request that may have reached the server is not sent again when a second
// copy would do the thing twice (a second account, a second post).
TEST_F(CloudApiTest, ChangingActionsAreNotRepeatedAfterTheRequestWentOut)
{
    for (const char* action : {"register", "msg_add", "pwd_change"}) {
        SCOPED_TRACE(action);
        server_->clear_log();
        hold_replies();
        try {
            cloud_api::call(action, Json{{"x", 1}}, 1.0);
            ADD_FAILURE() << "no error";
        } catch (const CloudError& e) {
            EXPECT_EQ(e.code(), "timeout");
        }
        release_replies();
        EXPECT_EQ(requests_logged(1), 1);
    }
    EXPECT_TRUE(cloud_api::is_repeatable("sync_put"));
    EXPECT_FALSE(cloud_api::is_repeatable("register"));
}

TEST_F(CloudApiTest, ChangingActionsAreRetriedWhenNothingWasSent)
{
    const auto& pki = brindle::testnet::trusted_test_pki();
    TestHttpServer wrong_host(pki.wrong_host.cert, pki.wrong_host.key);
    cloud_api::set_cloud_api_url(wrong_host.url("/qx/cloud.php"));
    try {
        cloud_api::call("register", Json{{"account", "alice"}});
        ADD_FAILURE() << "no error";
    } catch (const CloudError& e) {
        EXPECT_EQ(e.code(), "network");
        EXPECT_EQ(e.status(), 0);
    }
    EXPECT_EQ(wrong_host.request_count(), 0) << "the certificate is refused before any request";
    EXPECT_EQ(wrong_host.connection_count(), 2) << "refused before sending, so tried twice";
}

TEST(CloudApiPlain, HttpEndpointWithPortPathAndQuery)
{
    TestHttpServer plain;
    plain.set_handler([](const TestRequest&) { return TestReply::text(R"({"ok": true, "data": "plain"})"); });
    cloud_api::set_cloud_api_url(plain.url("/qx/cloud.php?v=2&x=y"));
    EXPECT_EQ(cloud_api::call("ping"), Json("plain"));
    ASSERT_EQ(plain.request_count(), 1);
    EXPECT_EQ(plain.requests().front().target, "/qx/cloud.php?v=2&x=y");
    cloud_api::set_cloud_api_url({});
}

TEST(CloudApiPlain, ClearTextEndpointOnAnotherMachineIsRefusedBeforeSending)
{
    cloud_api::set_token_getter([] { return QStringLiteral("secret-token"); });
    for (const char* url : {"http://cloud.example.invalid/qx/cloud.php", "HTTP://10.0.0.1:8080/x",
                            "http://127.0.0.1.example.invalid/x"}) {
        SCOPED_TRACE(url);
        cloud_api::set_cloud_api_url(url);
        try {
            cloud_api::call("ping");
            ADD_FAILURE() << "no error";
        } catch (const CloudError& e) {
            EXPECT_EQ(e.code(), "insecure_endpoint");
            EXPECT_EQ(std::string(e.what()), std::string("云服务地址必须使用 HTTPS（仅本机地址可用 HTTP）：") + url);
        }
    }
    cloud_api::set_token_getter(nullptr);
    cloud_api::set_cloud_api_url({});
}

TEST(CloudApiPlain, UnwritableParameterFailsBeforeAnyExchange)
{
    TestHttpServer plain;
    cloud_api::set_cloud_api_url(plain.url("/qx/cloud.php"));
    EXPECT_ANY_THROW(cloud_api::call("msg_add", Json{{"content", std::string("\xff\xfe bad")}}));
    EXPECT_EQ(plain.connection_count(), 0);
    cloud_api::set_cloud_api_url("not a url at all");
    EXPECT_FALSE(cloud_api::available());
    cloud_api::set_cloud_api_url({});
}

TEST(CloudApiPlain, InvalidUtf8ReplyIsDecodedLeniently)
{
    TestHttpServer plain;
    plain.set_handler([](const TestRequest&) { return TestReply::text("{\"ok\": true, \"data\": \"a\xff\"}"); });
    cloud_api::set_cloud_api_url(plain.url("/qx/cloud.php"));
    EXPECT_EQ(cloud_api::call("ping"), Json("a\xef\xbf\xbd"));
    cloud_api::set_cloud_api_url({});
}

} // namespace
