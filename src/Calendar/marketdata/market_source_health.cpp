#include "Calendar/marketdata/market_source_health.h"

#include <mutex>
#include <utility>

#include "Calendar/marketdata/market_clock.h"

namespace brindle {

namespace {

SourceReport initial_source_stats()
{
    SourceReport r;
    r[QStringLiteral("quote")];
    r[QStringLiteral("minute")];
    r[QStringLiteral("kline")];
    return r;
}

std::mutex g_stats_mutex;
SourceReport g_stats = initial_source_stats();

std::mutex g_cool_mutex;
std::map<std::pair<QString, QString>, double> g_cool;

} // namespace

bool _market_src_ready(const QString& kind, const QString& src)
{
    try {
        const double now = market_wall_now();
        std::lock_guard lock(g_cool_mutex);
        const auto it = g_cool.find({kind, src});
        return it == g_cool.end() || now >= it->second;
    } catch (...) {
        return true;
    }
}

void _market_note_src(const QString& kind, const QString& src, bool ok, const std::optional<QString>& err)
{
    std::lock_guard lock(g_stats_mutex);
    SourceStat& stat = g_stats[kind][src];
    if (ok)
        ++stat.ok;
    else
        ++stat.fail;
    if (err)
        stat.last = err->left(160);
}

void _market_src_failed(const QString& kind, const QString& src, const std::optional<QString>& err)
{
    _market_note_src(kind, src, false, err);
    const double until = market_wall_now() + _MARKET_COOL_SEC;
    std::lock_guard lock(g_cool_mutex);
    g_cool[{kind, src}] = until;
}

void _market_src_ok(const QString& kind, const QString& src)
{
    _market_note_src(kind, src, true);
    std::lock_guard lock(g_cool_mutex);
    g_cool.erase({kind, src});
}

SourceReport market_source_report()
{
    try {
        std::lock_guard lock(g_stats_mutex);
        return g_stats;
    } catch (...) {
        return {};
    }
}

void market_source_health_reset()
{
    {
        std::lock_guard lock(g_stats_mutex);
        g_stats = initial_source_stats();
    }
    std::lock_guard lock(g_cool_mutex);
    g_cool.clear();
}

} // namespace brindle
