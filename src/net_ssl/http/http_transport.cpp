#include "net_ssl/http/http_transport.h"

#include <mutex>
#include <thread>

#include "net_ssl/http/http_get.h"
#include "net_ssl/opener.h"

namespace brindle {

namespace {
std::mutex g_mutex;
MarketTransport& slot()
{
    static MarketTransport transport = MarketTransport::system();
    return transport;
}
}  // namespace

MarketTransport MarketTransport::system()
{
    MarketTransport t;
    t.now = [] { return std::chrono::steady_clock::now(); };
    t.wall = [] {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    t.pause = [](std::chrono::duration<double> d) { std::this_thread::sleep_for(d); };
    t.fetch = [](const HttpRequest& request) { return _market_opener().open(request).body; };
    return t;
}

const MarketTransport& MarketTransport::current()
{
    std::lock_guard lock(g_mutex);
    return slot();
}

void MarketTransport::set_current(MarketTransport transport)
{
    std::lock_guard lock(g_mutex);
    slot() = std::move(transport);
}

void MarketTransport::reset_current()
{
    set_current(system());
}

}  // namespace brindle
