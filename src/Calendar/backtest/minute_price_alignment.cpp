#include "Calendar/backtest/minute_price_alignment.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "Calendar/backtest/minute_hover_state.h"
#include "Calendar/backtest/minute_trade_placement.h"
#include "bt_core/exact_numbers.h"

namespace brindle {

namespace minute_price_alignment {

bool positive(double v)
{
    return std::isfinite(v) && v > 0.0;
}

void scale(bt::BarNumber& v, double k)
{
    if (v && positive(*v))
        v = bt::round_half_even(*v * k, 3);
}

} // namespace minute_price_alignment

std::optional<double> _bt_align_factor(const bt::BarList& bars, const bt::BarList& reference)
{
    std::map<QString, double> engine_close;
    for (const bt::BarRecord& bar : reference)
        if (minute_price_alignment::positive(bar.close) && bar.date != 0)
            engine_close[bar_date_digits(bar).left(12)] = bar.close;
    std::vector<double> ratios;
    for (const bt::BarRecord& bar : bars) {
        const auto it = engine_close.find(bar_date_digits(bar).left(12));
        if (it != engine_close.end() && minute_price_alignment::positive(bar.close))
            ratios.push_back(it->second / bar.close);
    }
    if (ratios.empty())
        return std::nullopt;
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 2];
}

bt::BarList _bt_align_fetched(const bt::BarList& bars, const QString& code, const QString& date8,
                              const MinuteHoverState* hover)
{
    if (bars.empty() || !hover || hover->local.empty())
        return bars;
    if (hover->code != code || hover->date8 != date8)
        return bars;
    const std::optional<double> k = _bt_align_factor(bars, hover->local);
    if (!k || std::fabs(*k - 1.0) <= 0.002)
        return bars;
    bt::BarList out = bars;
    for (bt::BarRecord& bar : out) {
        minute_price_alignment::scale(bar.open, *k);
        minute_price_alignment::scale(bar.high, *k);
        minute_price_alignment::scale(bar.low, *k);
        minute_price_alignment::scale(bar.pre_close, *k);
        if (minute_price_alignment::positive(bar.close))
            bar.close = bt::round_half_even(bar.close * *k, 3);
    }
    return out;
}

} // namespace brindle
