#include "bt_core/classic_indicators.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "bt_core/exact_numbers.h"

namespace brindle::bt {

namespace {

std::size_t window_start(std::size_t i, int n)
{
    const std::size_t window = n > 0 ? static_cast<std::size_t>(n) : 0;
    return i + 1 > window ? i + 1 - window : 0;
}

void require_positive(int n, const char* what)
{
    if (n < 1)
        throw std::invalid_argument(std::string(what) + " must be at least 1");
}

} // namespace

MacdLines macd(const Series& close, int short_n, int long_n, int signal)
{
    const Series ema_s = _ema(close, short_n);
    const Series ema_l = _ema(close, long_n);
    MacdLines lines;
    lines.dif.resize(close.size());
    for (std::size_t i = 0; i < close.size(); ++i)
        lines.dif[i] = ema_s[i] - ema_l[i];
    lines.dea = _ema(lines.dif, signal);
    lines.hist.resize(close.size());
    for (std::size_t i = 0; i < close.size(); ++i)
        lines.hist[i] = (lines.dif[i] - lines.dea[i]) * 2;
    return lines;
}

KdjLines kdj(const Series& close, const Series& high, const Series& low, int n, int k1, int d1)
{
    require_positive(k1, "k1");
    require_positive(d1, "d1");
    KdjLines lines;
    const std::size_t count = close.size();
    lines.k.resize(count);
    lines.d.resize(count);
    lines.j.resize(count);
    double previous_k = 50.0;
    double previous_d = 50.0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t lo = window_start(i, n);
        double hh = close[i];
        double ll = close[i];
        bool have_high = false;
        bool have_low = false;
        for (std::size_t j = lo; j <= i && j < high.size(); ++j) {
            hh = have_high ? std::max(hh, high[j]) : high[j];
            have_high = true;
        }
        for (std::size_t j = lo; j <= i && j < low.size(); ++j) {
            ll = have_low ? std::min(ll, low[j]) : low[j];
            have_low = true;
        }
        if (!have_high)
            hh = close[i];
        if (!have_low)
            ll = close[i];
        const double rsv = hh == ll ? 50.0 : (close[i] - ll) / (hh - ll) * 100;
        lines.k[i] = (previous_k * (k1 - 1)) / k1 + rsv / k1;
        previous_k = lines.k[i];
        lines.d[i] = (previous_d * (d1 - 1)) / d1 + lines.k[i] / d1;
        previous_d = lines.d[i];
        lines.j[i] = 3 * lines.k[i] - 2 * lines.d[i];
    }
    return lines;
}

Series rsi(const Series& close, int n)
{
    require_positive(n, "n");
    const std::size_t count = close.size();
    Series out(count, 50.0);
    const std::size_t window = static_cast<std::size_t>(n);
    if (count <= window)
        return out;
    double gains = 0.0;
    double losses = 0.0;
    for (std::size_t i = 1; i <= window; ++i) {
        const double change = close[i] - close[i - 1];
        if (change >= 0)
            gains += change;
        else
            losses += -change;
    }
    double up = gains / n;
    double down = losses / n;
    for (std::size_t i = window; i < count; ++i) {
        if (i > window) {
            const double change = close[i] - close[i - 1];
            const double gain = change >= 0 ? change : 0.0;
            const double loss = change < 0 ? -change : 0.0;
            up = (up * (n - 1) + gain) / n;
            down = (down * (n - 1) + loss) / n;
        }
        out[i] = down == 0 ? 100.0 : 100.0 - 100.0 / (1 + up / down);
    }
    return out;
}

BollLines boll(const Series& close, int n, double k)
{
    BollLines lines;
    lines.mid = _sma_series(close, n);
    const Series deviation = _std_window(close, n);
    lines.up.resize(close.size());
    lines.lo.resize(close.size());
    for (std::size_t i = 0; i < close.size(); ++i) {
        lines.up[i] = lines.mid[i] + k * deviation[i];
        lines.lo[i] = lines.mid[i] - k * deviation[i];
    }
    return lines;
}

Series wr(const Series& high, const Series& low, const Series& close, int n)
{
    require_positive(n, "n");
    if (high.size() < close.size() || low.size() < close.size())
        throw std::out_of_range("wr needs a high and a low for every close");
    Series out(close.size());
    for (std::size_t i = 0; i < close.size(); ++i) {
        const std::size_t lo = window_start(i, n);
        const double hh = *std::max_element(high.begin() + static_cast<std::ptrdiff_t>(lo),
                                            high.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        const double ll = *std::min_element(low.begin() + static_cast<std::ptrdiff_t>(lo),
                                            low.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        out[i] = hh == ll ? 50.0 : (hh - close[i]) / (hh - ll) * 100;
    }
    return out;
}

Series cci(const Series& high, const Series& low, const Series& close, int n)
{
    require_positive(n, "n");
    if (high.size() < close.size() || low.size() < close.size())
        throw std::out_of_range("cci needs a high and a low for every close");
    const auto typical = [&](std::size_t i) { return (high[i] + low[i] + close[i]) / 3.0; };
    Series out(close.size());
    for (std::size_t i = 0; i < close.size(); ++i) {
        const std::size_t lo = window_start(i, n);
        const double count = static_cast<double>(i - lo + 1);
        NeumaierSum sum;
        for (std::size_t j = lo; j <= i; ++j)
            sum.add(typical(j));
        const double ma = sum.total() / count;
        NeumaierSum deviation;
        for (std::size_t j = lo; j <= i; ++j)
            deviation.add(std::fabs(typical(j) - ma));
        const double md = deviation.total() / count;
        out[i] = md != 0 ? (typical(i) - ma) / (0.015 * md) : 0.0;
    }
    return out;
}

Series bias(const Series& close, int n)
{
    const Series ma = _sma_series(close, n);
    Series out(close.size());
    for (std::size_t i = 0; i < close.size(); ++i)
        out[i] = ma[i] != 0 ? (close[i] - ma[i]) / ma[i] * 100 : 0.0;
    return out;
}

Series bbi(const Series& close, int n1, int n2, int n3, int n4)
{
    const Series a = _sma_series(close, n1);
    const Series b = _sma_series(close, n2);
    const Series c = _sma_series(close, n3);
    const Series d = _sma_series(close, n4);
    Series out(close.size());
    for (std::size_t i = 0; i < close.size(); ++i)
        out[i] = (a[i] + b[i] + c[i] + d[i]) / 4;
    return out;
}

} // namespace brindle::bt
