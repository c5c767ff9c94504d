#pragma once
// The one TLS client configuration of the process: certificate required,
// host-name check on, trust anchors assembled once (the CA bundle plus the
// system store, the latter read root by root as chains name them where the
// system keeps a hashed folder). Shared by any number of connections at the same time and
// never changed after it is built.
#include <memory>
#include <string>

#include <openssl/types.h>

namespace brindle {

// How the trust store was assembled.
struct TrustInfo {
    std::string bundle;  // path of the loaded CA bundle, empty when none
    bool system = false; // the system root store was loaded
    std::string error;   // accumulated load errors
};

struct TlsDiag {
    std::string bundle;
    bool system_store = false;
    std::string error;
    std::string verify_mode;
};

struct SslFree {
    void operator()(SSL* ssl) const;
};
using SslHandle = std::unique_ptr<SSL, SslFree>;

class TlsContext {
public:
    // Creates an empty client context; throws TlsError when OpenSSL cannot.
    TlsContext();
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // Add the certificates of a PEM file to the trust store. On failure the
    // returned text describes the error; empty text means success.
    std::string load_ca_file(const std::string& path);
    // Trust the certificates of a folder of subject-hash names, each read
    // when a chain being verified names it. Same error convention.
    std::string add_ca_dir(const std::string& dir);

    TrustInfo& trust_info() { return info_; }
    const TrustInfo& trust_info() const { return info_; }

    SSL_CTX* native() const { return ctx_; }
    X509_STORE* trust_store() const;
    std::string verify_mode() const;
    TlsDiag diag() const;

    // Runs the client handshake on an already connected socket, sending
    // `host` for SNI and checking the certificate against it (a host name
    // or an IP address). Blocking; time-outs are the socket's. Throws
    // TlsError when the handshake or the verification fails.
    SslHandle wrap_socket(int fd, const std::string& host) const;

private:
    SSL_CTX* ctx_ = nullptr;
    TrustInfo info_;
};

} // namespace brindle
