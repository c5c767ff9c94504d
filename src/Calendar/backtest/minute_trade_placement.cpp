#include "Calendar/backtest/minute_trade_placement.h"

#include <algorithm>
#include <cmath>

namespace brindle {

namespace minute_trade_placement {

bool positive_price(std::optional<double> px)
{
    return px && std::isfinite(*px) && *px > 0.0;
}

// The first 12 date digits of each bar as a number; -1 for a date of
// fewer than 12 digits. Made once per map, not per trade.
std::vector<qint64> minute_keys(const bt::BarList& bars)
{
    std::vector<qint64> keys;
    keys.reserve(bars.size());
    for (const bt::BarRecord& bar : bars) {
        qint64 d = bar.date < 0 ? -bar.date : bar.date;
        int digits = 1;
        for (qint64 v = d; v >= 10; v /= 10)
            ++digits;
        if (digits < 12) {
            keys.push_back(-1);
            continue;
        }
        for (; digits > 12; --digits)
            d /= 10;
        keys.push_back(d);
    }
    return keys;
}

std::optional<int> index_at(const bt::BarList& bars, const std::vector<qint64>& keys, const QString& ts,
                            std::optional<double> price, const std::map<int, std::vector<TradeMark>>* used)
{
    if (bars.empty())
        return std::nullopt;
    const QString digs = _ts_digits(ts);
    if (digs.size() < 12)
        return _bar_index_price(bars, price, used);
    const qint64 target = digs.left(12).toLongLong();
    const int n = int(bars.size());
    for (int i = 0; i < n; ++i)
        if (keys[std::size_t(i)] == target)
            return i;
    for (int i = 0; i < n; ++i)
        if (keys[std::size_t(i)] >= target)
            return i;
    return n - 1;
}

} // namespace minute_trade_placement

QString _ts_digits(const QString& ts)
{
    QString out;
    out.reserve(ts.size());
    for (const QChar c : ts)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out.append(c);
    return out;
}

QString bar_date_digits(const bt::BarRecord& bar)
{
    return bar.date == 0 ? QString() : QString::number(bar.date);
}

std::optional<int> _bar_index_at(const bt::BarList& bars, const QString& ts, std::optional<double> price,
                                 const std::map<int, std::vector<TradeMark>>* used)
{
    return minute_trade_placement::index_at(bars, minute_trade_placement::minute_keys(bars), ts, price, used);
}

std::optional<int> _bar_index_price(const bt::BarList& bars, std::optional<double> price,
                                    const std::map<int, std::vector<TradeMark>>* used)
{
    if (!minute_trade_placement::positive_price(price))
        return std::nullopt;
    const double p = *price;
    struct Candidate {
        int index;
        std::size_t marks;
        double distance;
    };
    std::vector<Candidate> candidates;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const bt::BarRecord& bar = bars[i];
        if (!bar.low || !bar.high)
            continue;
        if (*bar.low - 0.000001 <= p && p <= *bar.high + 0.000001) {
            std::size_t marks = 0;
            if (used) {
                const auto it = used->find(int(i));
                if (it != used->end())
                    marks = it->second.size();
            }
            candidates.push_back({int(i), marks, std::fabs(bar.close - p)});
        }
    }
    if (candidates.empty())
        return std::nullopt;
    const auto best =
        std::min_element(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            if (a.marks != b.marks)
                return a.marks < b.marks;
            return a.distance < b.distance;
        });
    return best->index;
}

MinuteTradeMap _build_trade_map(const bt::BarList& bars, const std::vector<PopupTrade>& trades, bool idx_valid)
{
    MinuteTradeMap map;
    const int n = int(bars.size());
    const std::vector<qint64> keys = minute_trade_placement::minute_keys(bars);
    for (const PopupTrade& trade : trades) {
        if (minute_trade_placement::positive_price(trade.px))
            map.vals.push_back(*trade.px);
        std::optional<int> gi;
        if (_ts_digits(trade.ts).size() >= 12)
            gi = minute_trade_placement::index_at(bars, keys, trade.ts, std::nullopt, nullptr);
        if (!gi && idx_valid && trade.idx && std::isfinite(*trade.idx)) {
            const double j = std::trunc(*trade.idx);
            if (j >= 0 && j < n)
                gi = int(j);
        }
        if (!gi)
            gi = minute_trade_placement::index_at(bars, keys, trade.ts, trade.px, &map.by_bar);
        if (!gi)
            continue;
        map.by_bar[*gi].push_back({trade.dirc, trade.px, trade.sh});
    }
    return map;
}

} // namespace brindle
