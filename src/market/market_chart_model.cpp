#include "market/market_chart_model.h"

#include <algorithm>
#include <cmath>

namespace brindle {

KlineWindow market_kl_window(int n_total, int count, int max_count, std::optional<long long> pan)
{
    KlineWindow w;
    w.n_total = std::max(0, n_total);
    w.count = std::max(10, std::min(max_count, count));
    if (w.n_total <= 0)
        return w;
    const long long max_pan = std::max(0, w.n_total - w.count);
    w.pan = static_cast<int>(std::max(0LL, std::min(max_pan, pan.value_or(0))));
    const int end = w.n_total - w.pan;
    w.off = std::max(0, end - w.count);
    w.len = end - w.off;
    return w;
}

QString market_fmt_ktime(const QString& s, bool full)
{
    if (s.size() != 12)
        return s;
    if (full)
        return QStringLiteral("%1-%2-%3 %4:%5").arg(s.mid(0, 4), s.mid(4, 2), s.mid(6, 2), s.mid(8, 2), s.mid(10, 2));
    return QStringLiteral("%1:%2").arg(s.mid(8, 2), s.mid(10, 2));
}

QString market_fmt_kday_time(const QString& s)
{
    if (s.size() != 12)
        return s;
    return QStringLiteral("%1-%2 %3:%4").arg(s.mid(4, 2), s.mid(6, 2), s.mid(8, 2), s.mid(10, 2));
}

QString market_fmt_pct(double v, bool sign)
{
    if (std::fabs(v) < 0.005)
        v = 0.0; // also drops the sign of -0.0
    return QString::asprintf(sign ? "%+.2f%%" : "%.2f%%", v);
}

QString market_fmt_vol(double v)
{
    if (!std::isfinite(v))
        return QStringLiteral("0");
    if (v >= 100000000)
        return QString::asprintf("%.2f", v / 100000000) + QStringLiteral("亿");
    if (v >= 10000)
        return QString::asprintf("%.2f", v / 10000) + QStringLiteral("万");
    return QString::number(static_cast<long long>(std::trunc(v)));
}

std::optional<int> market_minute_of_day(const QString& t)
{
    if (t.size() < 4)
        return std::nullopt;
    for (int i = 0; i < 4; ++i)
        if (t[i] < QLatin1Char('0') || t[i] > QLatin1Char('9'))
            return std::nullopt;
    const int hh = t.mid(0, 2).toInt();
    const int mm = t.mid(2, 2).toInt();
    return hh * 60 + mm;
}

std::optional<int> market_elapsed_minute(std::optional<int> md)
{
    if (!md)
        return std::nullopt;
    if (*md >= 570 && *md <= 690)
        return *md - 570;
    if (*md >= 780 && *md <= 900)
        return 120 + (*md - 780);
    return std::nullopt;
}

MinuteGeometry market_minute_geometry(int w, int h)
{
    MinuteGeometry g;
    g.volH = static_cast<int>(h * 0.2);
    g.volTop = h - g.padB - g.volH;
    g.priceH = g.volTop - g.padT - 8;
    g.chartW = w - g.padL - g.padR;
    return g;
}

KlineGeometry market_kline_geometry(int w, int h)
{
    KlineGeometry g;
    g.volH = static_cast<int>(h * 0.2);
    g.volTop = h - g.padB - g.volH;
    g.priceH = g.volTop - g.padT - 6;
    g.chartW = w - g.padL - g.padR;
    return g;
}

long long market_round_half_even(double v)
{
    const double r = std::nearbyint(v); // the default rounding mode: to nearest, ties to even
    return static_cast<long long>(r);
}

int market_kl_cross_index(int x, const KlineLayout& layout)
{
    if (layout.n <= 0 || layout.chartW <= 0)
        return 0;
    const double slot = static_cast<double>(layout.chartW) / layout.n;
    const long long idx = market_round_half_even((x - layout.padL) / slot - 0.5);
    return static_cast<int>(std::max(0LL, std::min<long long>(layout.n - 1, idx)));
}

std::optional<int> market_minute_cross_index(int x, const IntradayLayout& layout,
                                             const std::vector<std::optional<int>>& els)
{
    if (layout.chartW == 0)
        return std::nullopt;
    const double frac = std::clamp(static_cast<double>(x - layout.padL) / layout.chartW, 0.0, 1.0);
    const double ev = layout.e_first + frac * (layout.e_last - layout.e_first);
    int best = -1;
    double best_d = 1000000000.0;
    for (size_t i = 0; i < els.size(); ++i) {
        if (!els[i])
            continue;
        const double d = std::abs(*els[i] - ev);
        if (d < best_d) {
            best_d = d;
            best = static_cast<int>(i);
        }
    }
    if (best < 0)
        return std::nullopt;
    return best;
}

DragStep market_drag_pan(int x, int x0, int pan0, double slot, int total, int count, int max_count)
{
    if (!(slot > 0))
        slot = 1.0;
    DragStep s;
    s.bars = market_round_half_even((x - x0) / slot);
    const int visible = std::max(10, std::min(max_count, count));
    const long long max_pan = std::max(0, total - visible);
    s.pan = static_cast<int>(std::max(0LL, std::min(max_pan, pan0 + s.bars)));
    return s;
}

int market_wheel_count(int count, int delta_y, int max_count)
{
    return delta_y > 0 ? std::min(max_count, count + 10) : std::max(10, count - 10);
}

} // namespace brindle
