#include "bt_core/online_chain.h"

#include <map>
#include <mutex>

#include "bt_core/eastmoney_source.h"
#include "bt_core/engine_clock.h"
#include "bt_core/tencent_source.h"
#include "bt_core/ths_source.h"

namespace brindle::bt {

namespace {

constexpr double kSilenceSeconds = 120.0;
constexpr double kRetryPauseSeconds = 0.6;

std::mutex g_src_fail_mutex;
std::map<std::string, double> g_src_fail_until;

std::mutex g_sources_mutex;
std::optional<OnlineSources> g_test_sources;

OnlineSources chain_sources()
{
    std::lock_guard lock(g_sources_mutex);
    return g_test_sources ? *g_test_sources : OnlineSources::real();
}

} // namespace

OnlineSources OnlineSources::real()
{
    return {fetch_tencent, fetch_ths, fetch_eastmoney};
}

bool _src_ok(const std::string& key)
{
    double until = 0.0;
    {
        std::lock_guard lock(g_src_fail_mutex);
        const auto it = g_src_fail_until.find(key);
        if (it != g_src_fail_until.end())
            until = it->second;
    }
    return wall_seconds() >= until;
}

void _src_mark(const std::string& key, bool ok)
{
    const double until = ok ? 0.0 : wall_seconds() + kSilenceSeconds;
    std::lock_guard lock(g_src_fail_mutex);
    if (ok)
        g_src_fail_until.erase(key);
    else
        g_src_fail_until[key] = until;
}

void reset_source_health()
{
    std::lock_guard lock(g_src_fail_mutex);
    g_src_fail_until.clear();
}

std::pair<BarList, std::optional<std::string>> _online_fetch(const std::string& code6, const std::string& start,
                                                             const std::string& end, const std::string& frequency,
                                                             const std::string& fq, bool allow_em, bool retry)
{
    const OnlineSources sources = chain_sources();
    const std::pair<const char*, const OnlineSource*> order[] = {
        {"tencent", &sources.tencent}, {"ths", &sources.ths}, {"eastmoney", &sources.eastmoney}};
    bool skipped = false;
    for (const auto& [key, source] : order) {
        if (std::string(key) == "eastmoney" && !allow_em)
            continue;
        if (!_src_ok(key)) {
            skipped = true;
            continue;
        }
        BarList rows;
        try {
            rows = (*source)(code6, start, end, frequency, fq);
        } catch (...) {
            _src_mark(key, false);
            continue;
        }
        if (!rows.empty()) {
            _src_mark(key, true);
            return {std::move(rows), std::string(key)};
        }
    }
    if (skipped && retry) {
        reset_source_health();
        pause_seconds(kRetryPauseSeconds);
        return _online_fetch(code6, start, end, frequency, fq, allow_em, false);
    }
    return {BarList{}, std::nullopt};
}

void use_online_sources(std::optional<OnlineSources> sources)
{
    std::lock_guard lock(g_sources_mutex);
    g_test_sources = std::move(sources);
}

} // namespace brindle::bt
