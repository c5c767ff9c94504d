#pragma once
// The engine's two GETs.
//
// _http_get is the Tickvault query transport: one kept-alive connection per
// thread (the program's one HTTP client keeps a handle per thread), the
// body undecoded by the client and gzip undone here (a bad gzip body is
// kept as received), at most two attempts, the second on a new connection.
// It throws TickvaultHttpError with "tickvault http %d" for any status but
// 200, or with the transport's own text (which names "timed out",
// "refused", "ssl"...) for other failures.
//
// _ipv4_http_get asks a host over IPv4 only, on a connection of its own,
// and never throws: it gives the body of a 2xx answer with chunking undone
// and nothing else undone, and empty bytes for every failure or other
// status, so that the caller's second transport runs.
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace brindle::bt {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

class TickvaultHttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string _http_get(const std::string& url, double timeout = 10.0, const HeaderList& headers = {});

// `port` is 443 except in tests.
std::string _ipv4_http_get(const std::string& host, const std::string& path, double timeout = 6.0,
                           int port = 443);

// gzip-decoded bytes, or nullopt-like false when `data` is no gzip stream.
bool _gunzip(const std::string& data, std::string& out);

}  // namespace brindle::bt
