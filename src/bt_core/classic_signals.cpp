#include "bt_core/classic_signals.h"

#include <functional>

#include "bt_core/classic_indicators.h"

namespace brindle::bt {

namespace {

// Sets buy[i] / sell[i] where the tests on (previous, current) hold.
void zone_turns(const Series& v, SignalLists& out, const std::function<bool(double, double)>& buy_test,
                const std::function<bool(double, double)>& sell_test)
{
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (buy_test(v[i - 1], v[i]))
            out.buy[i] = 1;
        if (sell_test(v[i - 1], v[i]))
            out.sell[i] = 1;
    }
}

} // namespace

SignalLists compute_indicator(const std::string& name, const Series& close, const Series& high, const Series& low)
{
    SignalLists out{Signals(close.size(), 0), Signals(close.size(), 0)};
    const auto crossing = [&out](const Series& a, const Series& b) {
        out.buy = _cross_up(a, b);
        out.sell = _cross_down(a, b);
    };
    if (name == "MACD") {
        const MacdLines m = macd(close);
        crossing(m.dif, m.dea);
    } else if (name == "KDJ") {
        const KdjLines k = kdj(close, high, low);
        crossing(k.k, k.d);
    } else if (name == "RSI") {
        zone_turns(
            rsi(close, 14), out, [](double p, double c) { return p <= 30 && c > p; },
            [](double p, double c) { return p >= 70 && c < p; });
    } else if (name == "BOLL") {
        const BollLines b = boll(close);
        for (std::size_t i = 1; i < close.size(); ++i) {
            if (close[i - 1] <= b.lo[i - 1] && close[i] > b.lo[i])
                out.buy[i] = 1;
            if (close[i - 1] >= b.up[i - 1] && close[i] < b.up[i])
                out.sell[i] = 1;
        }
    } else if (name == "WR") {
        zone_turns(
            wr(high, low, close, 14), out, [](double p, double c) { return p >= 80 && c < p; },
            [](double p, double c) { return p <= 20 && c > p; });
    } else if (name == "CCI") {
        zone_turns(
            cci(high, low, close, 14), out, [](double p, double c) { return p <= -100 && c > p; },
            [](double p, double c) { return p >= 100 && c < p; });
    } else if (name == "BIAS") {
        zone_turns(
            bias(close, 6), out, [](double p, double c) { return p <= -5 && c > p; },
            [](double p, double c) { return p >= 5 && c < p; });
    } else if (name == "BBI") {
        crossing(close, bbi(close));
    } else if (name == "MA金叉") {
        crossing(_sma_series(close, 5), _sma_series(close, 20));
    } else if (name == "MA死叉") {
        const Series ma_s = _sma_series(close, 5);
        const Series ma_l = _sma_series(close, 20);
        out.buy = _cross_down(ma_s, ma_l);
        out.sell = _cross_up(ma_s, ma_l);
    }
    return out;
}

} // namespace brindle::bt
