#include "Calendar/marketdata/market_clock.h"

#include "net_ssl/http/http_transport.h"

namespace brindle {

std::chrono::steady_clock::time_point market_steady_now()
{
    const HttpTransport& io = HttpTransport::current();
    return io.now ? io.now() : std::chrono::steady_clock::now();
}

double market_wall_now()
{
    const HttpTransport& io = HttpTransport::current();
    if (io.wall)
        return io.wall();
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

long long market_wall_ms()
{
    return static_cast<long long>(market_wall_now() * 1000.0);
}

} // namespace brindle
