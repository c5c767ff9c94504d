#pragma once
// The engine's two GETs.
//
// _http_get is the Tickvault query transport: one kept-alive connection per
// thread (the program's one HTTP client keeps a handle per thread), the
// body undecoded by the client and gzip undone here (a bad gzip body is
// kept as received), at most two attempts, the second on a new connection.
// It throws TickvaultHttpError with "tickvault http %d" for any status but
// 200, or with the transport's own text (which names "timed out",
// "refused", "ssl"...) for other failures, the cause in the user's words
// beside it. An answer past BT_ANSWER_MAX_BYTES fails at once.
//
// _ipv4_http_get asks a host over IPv4 only, on a connection of its own,
// and never throws: it gives the body of a 2xx answer with chunking undone
// and nothing else undone, and empty bytes for every failure or other
// status, so that the caller's second transport runs.
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace brindle::bt {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

class TickvaultHttpError : public std::runtime_error {
public:
    explicit TickvaultHttpError(const std::string& what, std::string cause = {})
        : std::runtime_error(what), cause_(std::move(cause))
    {
    }
    // The failure in the user's words; empty when not known.
    const std::string& cause() const { return cause_; }

private:
    std::string cause_;
};

// Most bytes of one answer of the engine's data services, once decoded: a
// ten-day window of one-minute bars or a code's whole daily table is well
// under 2 MB. Eight fetch threads holding one such answer each stay within
// the run's memory budget whatever a server sends.
inline constexpr std::size_t BT_ANSWER_MAX_BYTES = std::size_t(8) << 20;

// The cause of a failed read of the engine's sources, in the user's words.
std::string _fetch_failure_cause(const std::exception& error);

std::string _http_get(const std::string& url, double timeout = 10.0, const HeaderList& headers = {});

// `port` is 443 except in tests.
std::string _ipv4_http_get(const std::string& host, const std::string& path, double timeout = 6.0, int port = 443);

// gzip-decoded bytes, or false when `data` is no gzip stream or inflates
// past `max_bytes`.
bool _gunzip(const std::string& data, std::string& out, std::size_t max_bytes = BT_ANSWER_MAX_BYTES);

} // namespace brindle::bt
