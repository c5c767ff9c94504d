#pragma once
// What the HTTP GET needs from the outside world: the monotonic clock,
// the pause between tries and the exchange itself. Tests replace them to
// check timeouts, pauses and tries without waiting.
#include <chrono>
#include <functional>
#include <string>

#include "net_ssl/http_types.h"

namespace brindle {

struct HttpTransport {
    std::function<std::chrono::steady_clock::time_point()> now;
    // Wall clock in seconds since 1970: cool-downs, log stamps and lines,
    // ages of last-good results, the time values in request URLs.
    std::function<double()> wall;
    std::function<void(std::chrono::duration<double>)> pause;
    // Sends the request and returns the raw body; throws like Opener::open.
    std::function<std::string(const HttpRequest&)> fetch;

    // The real clock, sleep and the process-wide opener.
    static HttpTransport system();

    // The transport in use; set_current replaces it (tests), reset_current
    // goes back to the system one. Not for use while requests run.
    static const HttpTransport& current();
    static void set_current(HttpTransport transport);
    static void reset_current();
};

} // namespace brindle
