#include "bt_core/grid_freq_choice.h"

#include <set>
#include <utility>

#include "bt_core/engine_clock.h"
#include "bt_core/parallel_fetch.h"
#include "bt_core/probe_dates.h"
#include "bt_core/stock_codes.h"

namespace brindle::bt {

namespace {

constexpr const char* kCandidateLevels[] = {"1m", "5m", "15m", "30m", "60m"};
constexpr double kReferencePause = 0.6;

using DaySet = std::set<std::string>;

DaySet probe_day_keys(const BarList& bars)
{
    DaySet days;
    for (const BarRecord& bar : bars) {
        const std::string key = std::to_string(bar.date).substr(0, 8);
        if (!key.empty() && key.find_first_not_of("0123456789") == std::string::npos)
            days.insert(key);
    }
    return days;
}

// More than one reference day missing from the probed days.
bool misses_reference(const DaySet& reference, const DaySet& probed)
{
    int missing = 0;
    for (const std::string& day : reference)
        if (!probed.count(day) && ++missing > 1)
            return true;
    return false;
}

} // namespace

std::string _auto_pick_freq(BarClient& client, const std::vector<std::string>& codes, const std::string& start,
                            const std::string& end, const std::string& fq, const std::optional<std::string>& preferred,
                            CodeBars* kept)
{
    if (client.force_minute())
        return "1m";
    if (preferred && !preferred->empty())
        return *preferred;
    if (_window_day_int(start) == 0 || _window_day_int(end) == 0)
        return "1d";

    std::vector<std::pair<std::string, DaySet>> reference;
    for (const std::string& code : codes) {
        for (int attempt = 0; attempt < 2; ++attempt) {
            const BarList bars = client.get_one(code, start, end, "1d", fq, std::nullopt, false);
            if (!bars.empty() && client.last_source() != "synthetic") {
                DaySet days = probe_day_keys(bars);
                if (!days.empty())
                    reference.emplace_back(code, std::move(days));
                break;
            }
            if (attempt == 0)
                pause_seconds(kReferencePause);
        }
    }
    if (reference.empty())
        return "1d";

    // The bars a level passed with, handed on only when it wins.
    CodeBars passed;
    const auto win = [&passed, kept](const char* level) {
        if (kept)
            *kept = std::move(passed);
        return std::string(level);
    };
    const auto keep = [&passed, kept](const std::string& code, BarList bars) {
        if (kept)
            passed.emplace_back(code, std::make_shared<const BarList>(sorted_unique_bars(std::move(bars))));
    };

    if (client.prefer_tickvault()) {
        for (const auto& [code, days] : reference) {
            BarList bars = client.get_one(code, start, end, "1m", fq, std::nullopt, false);
            const auto source = client.last_source();
            if (bars.empty() || (source != "tickvault" && source != "online"))
                return "1d";
            const DaySet probed = probe_day_keys(bars);
            if (probed.empty() || misses_reference(days, probed))
                return "1d";
            keep(code, std::move(bars));
        }
        return win("1m");
    }

    for (const char* level : kCandidateLevels) {
        const bool want_minutes = _is_minute_token(level);
        bool good = true;
        passed.clear();
        for (const auto& [code, days] : reference) {
            BarList bars = client.get_one(code, start, end, level, fq, std::nullopt, false);
            if (bars.empty() || client.last_source() == "synthetic" || (want_minutes && !_has_minute_stamps(bars))) {
                good = false;
                break;
            }
            const DaySet probed = probe_day_keys(bars);
            if (probed.empty() || misses_reference(days, probed)) {
                good = false;
                break;
            }
            keep(code, std::move(bars));
        }
        if (good)
            return win(level);
    }
    return "1d";
}

} // namespace brindle::bt
