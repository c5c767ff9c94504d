#pragma once
// Errors of the HTTP(S) client. Every failure of a request is a NetError;
// TlsError and HttpError narrow it so that callers can tell a refused
// certificate or an HTTP status apart from a plain connection failure.
#include <stdexcept>
#include <string>

#include "net_ssl/http_types.h"

namespace brindle {

enum class NetErrorKind {
    bad_url,     // the URL cannot be turned into a request
    connect,     // name resolution, refused or unreachable, proxy failure
    timeout,     // a time-out of the connection or of a wait on the server
    tls,         // handshake, certificate or host-name verification failure
    transfer,    // broken read or write, malformed reply, bad compression
    http_status, // the final reply had a status outside 200-299
    other,
    aborted,   // the caller's abort flag ended the request
    too_large, // the reply body went past the request's size bound
};

class NetError : public std::runtime_error {
public:
    NetError(NetErrorKind kind, const std::string& message, int curl_code = 0, int os_error = 0)
        : std::runtime_error(message), kind_(kind), curl_code_(curl_code), os_error_(os_error)
    {
    }

    NetErrorKind kind() const { return kind_; }
    bool is_timeout() const { return kind_ == NetErrorKind::timeout; }
    // The libcurl result code behind the error, 0 when none.
    int curl_code() const { return curl_code_; }
    // The system's errno behind a failed connection (ECONNREFUSED...), 0 when none.
    int os_error() const { return os_error_; }

private:
    NetErrorKind kind_;
    int curl_code_;
    int os_error_;
};

class TlsError : public NetError {
public:
    explicit TlsError(const std::string& message, int curl_code = 0) : NetError(NetErrorKind::tls, message, curl_code)
    {
    }
};

// A final reply with a status outside 200-299; carries the whole reply.
class HttpError : public NetError {
public:
    explicit HttpError(HttpResponse response);

    long status() const { return response_.status; }
    const HttpResponse& response() const { return response_; }

private:
    HttpResponse response_;
};

} // namespace brindle
