#include "bt_core/minute_alignment.h"

#include <cmath>
#include <map>

#include "bt_core/exact_numbers.h"
#include "bt_core/session_clock.h"

namespace brindle::bt {

namespace {

std::map<std::int64_t, double> closes_by_day(const BarList& bars)
{
    std::map<std::int64_t, double> closes;
    for (const BarRecord& bar : bars)
        if (bar.close > 0 && bar.date > 0)
            closes[bar_day(bar.date)] = bar.close;
    return closes;
}

void scale_price(BarNumber& price, double k)
{
    if (price)
        price = round_half_even(*price * k, 3);
}

} // namespace

SharedBars bars_of(const CodeBars& bars, const std::string& code)
{
    for (const auto& [name, list] : bars)
        if (name == code)
            return list;
    return nullptr;
}

void _align_minute_to_daily(CodeBars& stock_bars, const CodeBars& daily_bars)
{
    if (stock_bars.empty() || daily_bars.empty())
        return;
    for (auto& [code, minutes] : stock_bars) {
        if (!minutes || minutes->empty())
            continue;
        const SharedBars daily = bars_of(daily_bars, code);
        if (!daily)
            continue;
        const auto daily_close = closes_by_day(*daily);
        if (daily_close.empty())
            continue;
        std::map<std::int64_t, double> ratio;
        for (const auto& [day, minute_close] : closes_by_day(*minutes)) {
            const auto it = daily_close.find(day);
            if (it == daily_close.end())
                continue;
            const double k = it->second / minute_close;
            if (std::fabs(k - 1.0) > 0.002)
                ratio[day] = k;
        }
        if (ratio.empty())
            continue;
        auto scaled = std::make_shared<BarList>(*minutes);
        for (BarRecord& bar : *scaled) {
            const auto it = ratio.find(bar_day(bar.date));
            if (it == ratio.end())
                continue;
            const double k = it->second;
            scale_price(bar.open, k);
            scale_price(bar.high, k);
            scale_price(bar.low, k);
            bar.close = round_half_even(bar.close * k, 3);
            scale_price(bar.pre_close, k);
        }
        minutes = std::move(scaled);
    }
}

} // namespace brindle::bt
