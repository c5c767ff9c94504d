#pragma once
// The process-wide blocking HTTP(S) client. Every HTTPS request of the
// program verifies the server against the one trust store of TlsContext;
// certificate and host-name checks cannot be switched off.
//
// Each thread keeps one keep-alive handle, so sequential requests from the
// same thread reuse their connections; the Opener itself is shared by all
// threads without a lock. Proxies come from the environment (http_proxy,
// https_proxy, no_proxy); redirects are followed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "net_ssl/http_types.h"
#include "net_ssl/net_error.h"

namespace brindle {

class TlsContext;

class Opener {
public:
    // Receives the body chunk by chunk; returning false aborts the transfer
    // with a NetError of kind transfer.
    using ChunkSink = std::function<bool(const char* data, std::size_t size)>;
    // Sees the final successful reply's status and headers once, before the
    // first body byte reaches the sink (also when the body is empty);
    // returning false aborts the transfer with a NetError of kind transfer.
    using HeadCheck = std::function<bool(const HttpResponse& head)>;

    explicit Opener(const TlsContext& tls);
    Opener(const Opener&) = delete;
    Opener& operator=(const Opener&) = delete;

    // Sends the request and reads the whole body. Throws HttpError for a
    // final status outside 200-299, TlsError for a refused certificate or
    // host name, NetError for every other failure.
    HttpResponse open(const HttpRequest& request) const;

    // As open, but hands the body to `sink` in chunks of at most
    // `chunk_size` bytes instead of keeping it; the response's body stays
    // empty. An error status is raised before any byte reaches the sink.
    HttpResponse open_stream(const HttpRequest& request, const ChunkSink& sink, std::size_t chunk_size = 262144,
                             const HeadCheck& on_head = {}) const;

    HttpResponse get(const std::string& url, const HttpHeaders& headers = {}, double timeout = 30.0) const;
    HttpResponse post(const std::string& url, const std::string& body, const HttpHeaders& headers = {},
                      double timeout = 30.0) const;

    // Throws NetError(bad_url) unless `url` is an http or https URL.
    static void check_url(const std::string& url);

    const TlsContext& tls() const { return tls_; }
    // Unique for the life of the process; tells the openers' connections apart.
    std::uint64_t id() const { return id_; }

private:
    const TlsContext& tls_;
    std::uint64_t id_;
};

// The process-wide opener, built on first use on top of context().
const Opener& opener();

} // namespace brindle
