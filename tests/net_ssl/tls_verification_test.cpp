// Every HTTPS request checks the certificate chain, its dates and the host
// name against the process trust store.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include "net_ssl/net_error.h"
#include "net_ssl/net_ssl.h"
#include "net_ssl/opener.h"
#include "support_net/test_http_server.h"
#include "support_net/trusted_test_pki.h"

namespace brindle {
namespace {

using testnet::CertPair;
using testnet::TestHttpServer;
using testnet::TestPki;
using testnet::trusted_test_pki;

TEST(TlsVerification, TrustedCertificateSucceeds)
{
    TestHttpServer server(trusted_test_pki().valid.cert, trusted_test_pki().valid.key);
    server.set_handler([](const auto&) { return testnet::TestReply::text("secure hello"); });
    const HttpResponse reply = opener().get(server.url("/hello"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "secure hello");
}

struct BadCertCase {
    const char* name;
    CertPair TestPki::*pair;
    const char* reason_fragment;
};

class TlsRefusal : public ::testing::TestWithParam<BadCertCase> { };

TEST_P(TlsRefusal, FailsWithTheTlsErrorAndNoRequestArrives)
{
    const CertPair& cert = trusted_test_pki().*(GetParam().pair);
    TestHttpServer server(cert.cert, cert.key);
    try {
        opener().get(server.url("/"), {}, 10);
        FAIL() << "request succeeded";
    } catch (const TlsError& e) {
        EXPECT_EQ(e.kind(), NetErrorKind::tls);
        EXPECT_NE(std::string(e.what()).find(GetParam().reason_fragment), std::string::npos) << e.what();
    }
    EXPECT_EQ(server.request_count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Certificates, TlsRefusal,
                         ::testing::Values(BadCertCase{"wrong_host", &TestPki::wrong_host, "127.0.0.1"},
                                           BadCertCase{"expired", &TestPki::expired, "expired"},
                                           BadCertCase{"untrusted", &TestPki::untrusted, "local issuer"}),
                         [](const auto& info) { return std::string(info.param.name); });

int connect_loopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(TlsVerification, WrappedSocketChecksTheGivenHostName)
{
    TestHttpServer server(trusted_test_pki().valid.cert, trusted_test_pki().valid.key);

    const int good = connect_loopback(server.port());
    ASSERT_GE(good, 0);
    {
        SslHandle ssl = context().wrap_socket(good, "localhost");
        const std::string request = "GET /raw HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
        ASSERT_EQ(SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())),
                  static_cast<int>(request.size()));
        char buf[512];
        const int n = SSL_read(ssl.get(), buf, sizeof buf);
        ASSERT_GT(n, 0);
        EXPECT_EQ(std::string(buf, n).rfind("HTTP/1.1 200", 0), 0u);
    }
    ::close(good);

    for (const char* other_name : {"elsewhere.invalid", "127.0.0.2"}) {
        const int fd = connect_loopback(server.port());
        ASSERT_GE(fd, 0);
        EXPECT_THROW(context().wrap_socket(fd, other_name), TlsError) << other_name;
        ::close(fd);
    }
}

} // namespace
} // namespace brindle
