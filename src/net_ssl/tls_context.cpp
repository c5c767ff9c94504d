#include "net_ssl/tls_context.h"

#include <arpa/inet.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include "net_ssl/net_error.h"
#include "net_ssl/openssl_errors.h"

namespace brindle {

void SslFree::operator()(SSL* ssl) const
{
    SSL_free(ssl);
}

TlsContext::TlsContext()
{
    ERR_clear_error();
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_)
        throw TlsError("cannot create the TLS context: " + drain_openssl_errors());
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
}

TlsContext::~TlsContext()
{
    SSL_CTX_free(ctx_);
}

std::string TlsContext::load_ca_file(const std::string& path)
{
    ERR_clear_error();
    if (SSL_CTX_load_verify_locations(ctx_, path.c_str(), nullptr) == 1)
        return {};
    std::string detail = drain_openssl_errors();
    if (detail.empty())
        detail = "cannot load " + path;
    return detail;
}

std::string TlsContext::add_ca_dir(const std::string& dir)
{
    ERR_clear_error();
    if (SSL_CTX_load_verify_dir(ctx_, dir.c_str()) == 1)
        return {};
    std::string detail = drain_openssl_errors();
    if (detail.empty())
        detail = "cannot use " + dir;
    return detail;
}

X509_STORE* TlsContext::trust_store() const
{
    return SSL_CTX_get_cert_store(ctx_);
}

std::string TlsContext::verify_mode() const
{
    const int mode = SSL_CTX_get_verify_mode(ctx_);
    if (!(mode & SSL_VERIFY_PEER))
        return "CERT_NONE";
    return (mode & SSL_VERIFY_FAIL_IF_NO_PEER_CERT) ? "CERT_REQUIRED" : "CERT_OPTIONAL";
}

TlsDiag TlsContext::diag() const
{
    TlsDiag d;
    d.bundle = info_.bundle;
    d.system_store = info_.system;
    const auto first = info_.error.find_first_not_of(" \t\r\n");
    const auto last = info_.error.find_last_not_of(" \t\r\n");
    if (first != std::string::npos)
        d.error = info_.error.substr(first, last - first + 1);
    d.verify_mode = verify_mode();
    return d;
}

SslHandle TlsContext::wrap_socket(int fd, const std::string& host) const
{
    ERR_clear_error();
    SslHandle ssl(SSL_new(ctx_));
    if (!ssl)
        throw TlsError("cannot create a TLS connection: " + drain_openssl_errors());
    SSL_set_fd(ssl.get(), fd);

    unsigned char addr[16];
    const bool is_ip = inet_pton(AF_INET, host.c_str(), addr) == 1
                       || inet_pton(AF_INET6, host.c_str(), addr) == 1;
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl.get());
    if (is_ip) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl.get(), host.c_str());
        SSL_set1_host(ssl.get(), host.c_str());
    }

    if (SSL_connect(ssl.get()) != 1) {
        const long verify = SSL_get_verify_result(ssl.get());
        std::string message = drain_openssl_errors();
        if (verify != X509_V_OK)
            message = std::string("certificate verify failed: ")
                      + X509_verify_cert_error_string(verify);
        if (message.empty())
            message = "TLS handshake failed";
        throw TlsError(message);
    }
    return ssl;
}

}  // namespace brindle
