#include "net_ssl/tls_context.h"

#include <arpa/inet.h>

#include "net_ssl/openssl_library.h"

#include "net_ssl/net_error.h"
#include "net_ssl/openssl_errors.h"

namespace brindle {

void SslFree::operator()(SSL* ssl) const
{
    openssl_calls().SSL_free(ssl);
}

TlsContext::TlsContext()
{
    const OpenSslCalls& ossl = openssl_calls();
    ossl.ERR_clear_error();
    ctx_ = ossl.SSL_CTX_new(ossl.TLS_client_method());
    if (!ctx_)
        throw TlsError("cannot create the TLS context: " + drain_openssl_errors());
    ossl.SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER | SSL_VERIFY_FAIL_IF_NO_PEER_CERT, nullptr);
}

TlsContext::~TlsContext()
{
    openssl_calls().SSL_CTX_free(ctx_);
}

std::string TlsContext::load_ca_file(const std::string& path)
{
    const OpenSslCalls& ossl = openssl_calls();
    ossl.ERR_clear_error();
    if (ossl.SSL_CTX_load_verify_locations(ctx_, path.c_str(), nullptr) == 1)
        return {};
    std::string detail = drain_openssl_errors();
    if (detail.empty())
        detail = "cannot load " + path;
    return detail;
}

std::string TlsContext::add_ca_dir(const std::string& dir)
{
    const OpenSslCalls& ossl = openssl_calls();
    ossl.ERR_clear_error();
    if (ossl.SSL_CTX_load_verify_dir(ctx_, dir.c_str()) == 1)
        return {};
    std::string detail = drain_openssl_errors();
    if (detail.empty())
        detail = "cannot use " + dir;
    return detail;
}

X509_STORE* TlsContext::trust_store() const
{
    return openssl_calls().SSL_CTX_get_cert_store(ctx_);
}

std::string TlsContext::verify_mode() const
{
    const int mode = openssl_calls().SSL_CTX_get_verify_mode(ctx_);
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
    const OpenSslCalls& ossl = openssl_calls();
    ossl.ERR_clear_error();
    SslHandle ssl(ossl.SSL_new(ctx_));
    if (!ssl)
        throw TlsError("cannot create a TLS connection: " + drain_openssl_errors());
    ossl.SSL_set_fd(ssl.get(), fd);

    unsigned char addr[16];
    const bool is_ip = inet_pton(AF_INET, host.c_str(), addr) == 1 || inet_pton(AF_INET6, host.c_str(), addr) == 1;
    X509_VERIFY_PARAM* param = ossl.SSL_get0_param(ssl.get());
    if (is_ip) {
        ossl.X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    } else {
        // SSL_set_tlsext_host_name, a macro over SSL_ctrl.
        ossl.SSL_ctrl(ssl.get(), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                      const_cast<char*>(host.c_str()));
        ossl.SSL_set1_host(ssl.get(), host.c_str());
    }

    if (ossl.SSL_connect(ssl.get()) != 1) {
        const long verify = ossl.SSL_get_verify_result(ssl.get());
        std::string message = drain_openssl_errors();
        if (verify != X509_V_OK)
            message = std::string("certificate verify failed: ") + ossl.X509_verify_cert_error_string(verify);
        if (message.empty())
            message = "TLS handshake failed";
        throw TlsError(message);
    }
    return ssl;
}

} // namespace brindle
