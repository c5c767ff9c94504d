#include "net_ssl/http/http_transport.h"

#include <mutex>

#include "net_ssl/http/http_abort.h"
#include "net_ssl/http/http_get.h"
#include "net_ssl/opener.h"
#include "net_ssl/retry_pause.h"

namespace brindle {

namespace {
std::mutex g_mutex;
HttpTransport& slot()
{
    static HttpTransport transport = HttpTransport::system();
    return transport;
}
} // namespace

HttpTransport HttpTransport::system()
{
    HttpTransport t;
    t.now = [] { return std::chrono::steady_clock::now(); };
    t.wall = [] { return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(); };
    t.pause = [](std::chrono::duration<double> d) { pause_between_tries(d, http_aborted); };
    t.fetch = [](const HttpRequest& request) { return _market_opener().open(request).body; };
    return t;
}

const HttpTransport& HttpTransport::current()
{
    std::lock_guard lock(g_mutex);
    return slot();
}

void HttpTransport::set_current(HttpTransport transport)
{
    std::lock_guard lock(g_mutex);
    slot() = std::move(transport);
}

void HttpTransport::reset_current()
{
    set_current(system());
}

} // namespace brindle
