// Every way a server can fail a request, each told apart in the user's
// words, and answers that would not end stopped at their size bound.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "net_ssl/net_error.h"
#include "net_ssl/net_failure_text.h"
#include "net_ssl/net_ssl.h"
#include "net_ssl/opener.h"
#include "support_net/faulty_replies.h"
#include "support_net/test_http_server.h"
#include "support_net/trusted_test_pki.h"

namespace brindle {
namespace {

using testnet::TestHttpServer;
using testnet::TestReply;
using testnet::TestRequest;
using testnet::trusted_test_pki;

// A loopback port nobody listens on.
int closed_port()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// What a failed request threw, as the user reads it; "" when it did not fail.
std::string failure_of(const HttpRequest& request)
{
    try {
        opener().open(request);
    } catch (const std::exception& e) {
        return net_failure_text(e);
    }
    return "";
}

TEST(FailureCause, EachMisbehavingServerGivesItsOwnCause)
{
    TestHttpServer server(trusted_test_pki().valid.cert, trusted_test_pki().valid.key);
    std::vector<testnet::ServerFault> faults = testnet::server_faults();
    TestReply closing = TestReply::text("");
    closing.action = TestReply::Action::close;
    faults.push_back({"close without a reply", closing, "连接中断，未收到完整回复"});
    for (const testnet::ServerFault& fault : faults) {
        SCOPED_TRACE(fault.name);
        server.set_handler([&fault](const TestRequest&) { return fault.reply; });
        HttpRequest request;
        request.url = server.url("/q");
        request.timeout = fault.outlasts_any_wait() ? 1.0 : 30.0;
        request.total_timeout = fault.outlasts_any_wait() ? 2.0 : 60.0;
        request.fresh_connection = true;
        request.max_body_bytes = 1 << 20;
        // Garbage is a whole answer to the transport; its reader finds it unreadable.
        EXPECT_EQ(failure_of(request), fault.name == "garbage" ? "" : fault.cause);
    }
}

TEST(FailureCause, ConnectionsThatNeverCarryAnAnswer)
{
    const auto& pki = trusted_test_pki();
    TestHttpServer wrong_host(pki.wrong_host.cert, pki.wrong_host.key);
    TestHttpServer untrusted(pki.untrusted.cert, pki.untrusted.key);
    TestHttpServer expired(pki.expired.cert, pki.expired.key);
    const struct {
        const char* name;
        std::string url;
        const char* cause;
    } cases[] = {
        {"nothing listens", "https://127.0.0.1:" + std::to_string(closed_port()) + "/", "无法连接服务器（连接被拒绝）"},
        {"the name does not resolve", "https://no-such-host.invalid/", "找不到服务器（域名无法解析）"},
        {"certificate for another host", wrong_host.url("/"), "安全连接失败（证书与服务器地址不符）"},
        {"certificate of an unknown issuer", untrusted.url("/"), "安全连接失败（服务器证书未通过验证）"},
        {"expired certificate", expired.url("/"), "安全连接失败（服务器证书未通过验证）"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request;
        request.url = c.url;
        request.timeout = 5.0;
        request.fresh_connection = true;
        EXPECT_EQ(failure_of(request), c.cause);
    }
}

// An endless answer stops at the bound, however large the server makes it,
// and neither the success body nor an error body is read past it.
TEST(FailureCause, EndlessAnswersStopAtTheirBound)
{
    TestHttpServer server;
    int status = 200;
    server.set_handler([&status](const TestRequest&) {
        TestReply reply = TestReply::text("", status, status == 200 ? "OK" : "Err");
        reply.action = TestReply::Action::endless;
        return reply;
    });
    HttpRequest request;
    request.url = server.url("/endless");
    request.timeout = 5.0;
    request.fresh_connection = true;
    request.max_body_bytes = 300000;
    try {
        opener().open(request);
        FAIL() << "an endless answer was taken";
    } catch (const NetError& e) {
        EXPECT_EQ(e.kind(), NetErrorKind::too_large);
        EXPECT_STREQ(e.what(), "the reply body is larger than 300000 bytes");
    }

    status = 500;
    try {
        opener().open(request);
        FAIL() << "an endless error answer was taken";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.status(), 500);
        EXPECT_EQ(e.response().body.size(), std::size_t(1) << 20) << "the error body is kept up to its own bound";
    }
}

} // namespace
} // namespace brindle
