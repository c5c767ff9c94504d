#include "Calendar/backtest/minute_hover_state.h"

#include <algorithm>
#include <cmath>

#include "Calendar/backtest/minute_trade_placement.h"

namespace brindle {

namespace minute_hover_state {

// Minutes of a granularity key of the minute table; nullopt for others.
std::optional<int> gran_minutes(const QString& gran)
{
    if (gran == QLatin1String("1m"))
        return 1;
    if (gran == QLatin1String("5m"))
        return 5;
    if (gran == QLatin1String("15m"))
        return 15;
    if (gran == QLatin1String("30m"))
        return 30;
    if (gran == QLatin1String("60m"))
        return 60;
    return std::nullopt;
}

PeriodAvail make_avail(bool m1, bool m5, bool m30)
{
    return {{QStringLiteral("1m"), m1}, {QStringLiteral("5m"), m5}, {QStringLiteral("30m"), m30}};
}

qint64 local_sort_key(const bt::BarRecord& bar)
{
    const QString text = bar_date_digits(bar);
    return text.isEmpty() ? 0 : text.left(12).toLongLong();
}

void append_side(std::vector<HoverTrade>& out, const QString& dirc, const CandleSideTrades& side)
{
    const std::size_t n = side.trades.size();
    const bool use_idx = side.intraday.size() == n;
    const bool use_dt = side.dts.size() == n;
    for (std::size_t k = 0; k < n; ++k) {
        HoverTrade t;
        t.dirc = dirc;
        t.px = side.trades[k].px;
        t.shares = side.trades[k].shares;
        t.intraday_idx = use_idx ? side.intraday[k] : std::optional<int>(0);
        t.dt = use_dt ? side.dts[k] : QString();
        out.push_back(std::move(t));
    }
}

} // namespace minute_hover_state

PeriodOffer _bt_period_offer(const QString& gran)
{
    using minute_hover_state::make_avail;
    const std::optional<int> minutes = minute_hover_state::gran_minutes(gran);
    if (minutes) {
        if (*minutes <= 1)
            return {make_avail(true, true, false), false};
        if (*minutes <= 5)
            return {make_avail(false, true, false), false};
        return {make_avail(false, false, true), true};
    }
    if (gran.isEmpty() || gran == QLatin1String("1d"))
        return {make_avail(true, true, false), false};
    return {make_avail(true, true, false), true};
}

QString _bt_first_freq(const PeriodAvail& avail, const QString& remembered)
{
    if (minute_period_order().contains(remembered) && period_offered(avail, remembered))
        return remembered;
    for (const QString& key : minute_period_order())
        if (period_offered(avail, key))
            return key;
    return QStringLiteral("1m");
}

std::vector<HoverTrade> _bt_hover_trades(const CandleSideTrades& buys, const CandleSideTrades& sells)
{
    std::vector<HoverTrade> out;
    minute_hover_state::append_side(out, QStringLiteral("B"), buys);
    minute_hover_state::append_side(out, QStringLiteral("S"), sells);
    return out;
}

bt::BarList _bt_sorted_local(bt::BarList local)
{
    std::stable_sort(local.begin(), local.end(), [](const bt::BarRecord& a, const bt::BarRecord& b) {
        return minute_hover_state::local_sort_key(a) < minute_hover_state::local_sort_key(b);
    });
    return local;
}

std::vector<PopupTrade> _bt_popup_trades(const std::vector<HoverTrade>& trades, const bt::BarList& local)
{
    std::vector<PopupTrade> out;
    out.reserve(trades.size());
    for (const HoverTrade& t : trades) {
        PopupTrade p;
        p.dirc = t.dirc;
        p.px = t.px;
        p.sh = t.shares;
        if (t.intraday_idx)
            p.idx = double(*t.intraday_idx);
        if (!t.dt.isEmpty()) {
            p.ts = t.dt;
        } else if (!local.empty()) {
            const bool in_range = t.intraday_idx && *t.intraday_idx >= 0 && std::size_t(*t.intraday_idx) < local.size();
            p.ts = bar_date_digits(in_range ? local[std::size_t(*t.intraday_idx)] : local.back());
        }
        out.push_back(std::move(p));
    }
    return out;
}

std::optional<double> _bt_reference_close(const bt::BarList& cbars, int gi)
{
    if (gi < 0 || std::size_t(gi) >= cbars.size())
        return std::nullopt;
    if (gi > 0) {
        const double close = cbars[std::size_t(gi - 1)].close;
        if (std::isfinite(close) && close > 0.0)
            return close;
    }
    const std::optional<double> own = cbars[std::size_t(gi)].pre_close;
    if (own && std::isfinite(*own) && *own > 0.0)
        return own;
    return std::nullopt;
}

} // namespace brindle
