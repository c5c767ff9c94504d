#include "bt_core/engine_clock.h"

#include "net_ssl/retry_pause.h"

#include <chrono>
#include <mutex>

namespace brindle::bt {

namespace {

std::mutex g_engine_clock_mutex;
std::function<double()> g_engine_now;
std::function<void(double)> g_engine_pause;

} // namespace

double wall_seconds()
{
    std::function<double()> now;
    {
        std::lock_guard lock(g_engine_clock_mutex);
        now = g_engine_now;
    }
    if (now)
        return now();
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(since_epoch).count();
}

void pause_seconds(double seconds)
{
    std::function<void(double)> pause;
    {
        std::lock_guard lock(g_engine_clock_mutex);
        pause = g_engine_pause;
    }
    if (pause)
        return pause(seconds);
    // A stopping run (at exit every transfer is cut) does not sleep out a pause.
    pause_between_tries(std::chrono::duration<double>(seconds));
}

void set_engine_clock(std::function<double()> now, std::function<void(double)> pause)
{
    std::lock_guard lock(g_engine_clock_mutex);
    g_engine_now = std::move(now);
    g_engine_pause = std::move(pause);
}

} // namespace brindle::bt
