#include "Calendar/backtest/bt_canvas_format.h"

#include "bt_core/indicator_display.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstdlib>

namespace brindle {

namespace bt_canvas_format {

// Thousands separators on the integer digits of an already formatted number.
QString group_thousands(const QString& plain)
{
    int start = plain.startsWith(QLatin1Char('-')) ? 1 : 0;
    int dot = plain.indexOf(QLatin1Char('.'));
    int end = dot < 0 ? plain.size() : dot;
    QString out = plain.left(start);
    for (int i = start; i < end; ++i) {
        out += plain[i];
        int left = end - i - 1;
        if (left > 0 && left % 3 == 0)
            out += QLatin1Char(',');
    }
    out += plain.mid(end);
    return out;
}

QString non_finite_text(double v)
{
    if (std::isnan(v))
        return QStringLiteral("nan");
    return v > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
}

std::optional<double> read_number(const QString& v)
{
    bool ok = false;
    double d = v.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

} // namespace bt_canvas_format

double bt_round_half_even(double v)
{
    // nearbyint follows the current rounding mode, which is to-nearest-even
    // unless someone changed it; rint/round would not both be half-even.
    int old = std::fegetround();
    if (old != FE_TONEAREST)
        std::fesetround(FE_TONEAREST);
    double r = std::nearbyint(v);
    if (old != FE_TONEAREST)
        std::fesetround(old);
    return r;
}

QString _fmt_pct(std::optional<double> updown)
{
    if (!updown)
        return {};
    double v = *updown * 100.0;
    if (std::fabs(v) >= 1e-9)
        return QString::asprintf("%+.2f%%", v);
    return QStringLiteral("0.00%");
}

QString _fmt_shares(double v)
{
    if (!std::isfinite(v))
        return bt_canvas_format::non_finite_text(v);
    double r = bt_round_half_even(v);
    if (std::fabs(v - r) < 1e-9)
        return bt_canvas_format::group_thousands(QString::asprintf("%.0f", r));
    return bt_canvas_format::group_thousands(QString::asprintf("%.2f", v));
}

QString _fmt_shares(const QString& v)
{
    auto d = bt_canvas_format::read_number(v);
    return d ? _fmt_shares(*d) : v;
}

QString _fmt_lots(double v)
{
    if (!std::isfinite(v))
        return bt_canvas_format::non_finite_text(v);
    double lots = v / 100.0;
    if (lots >= 1.0) {
        double r = bt_round_half_even(lots);
        if (std::fabs(lots - r) < 1e-9)
            return QString::asprintf("%.0f", r) + QStringLiteral("手");
        return QString::asprintf("%.2f", lots) + QStringLiteral("手");
    }
    return QString::asprintf("%.0f", bt_round_half_even(v)) + QStringLiteral("股");
}

QString _fmt_lots(const QString& v)
{
    auto d = bt_canvas_format::read_number(v);
    return d ? _fmt_lots(*d) : v;
}

QString _axis_date_label(const QString& d)
{
    QString s = d;
    s.remove(QLatin1Char('-')).remove(QLatin1Char(':')).remove(QLatin1Char(' '));
    bool digits = s.size() >= 8;
    for (QChar c : s)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (digits)
        return s.mid(4, 2) + QLatin1Char('-') + s.mid(6, 2);
    return d;
}

QString bt_hover_date_label(const QString& d)
{
    QString digits = d;
    digits.remove(QLatin1Char('-')).remove(QLatin1Char(' ')).remove(QLatin1Char(':'));
    bool all_digits = digits.size() >= 8;
    for (QChar c : digits)
        all_digits = all_digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    if (!all_digits)
        return d;
    return QStringLiteral("%1-%2-%3").arg(digits.mid(0, 4), digits.mid(4, 2), digits.mid(6, 2));
}

int bt_line_hover_index(int x, int plot_left, double step, int n)
{
    const int j = static_cast<int>(bt_round_half_even((x - plot_left) / step));
    return std::max(0, std::min(n - 1, j));
}

std::pair<double, double> _y_scale(double lo, double hi)
{
    if (hi == lo)
        hi = lo + 1.0;
    double margin = (hi - lo) * 0.08;
    return {lo - margin, hi + margin};
}

std::pair<QRect, std::optional<QRect>> bt_split_plot(const QRect& plot, bool wants_pane)
{
    if (!wants_pane)
        return {plot, std::nullopt};
    const int sub_h = static_cast<int>(plot.height() * 0.28);
    if (plot.height() - sub_h < 70)
        return {plot, std::nullopt};
    return {QRect(plot.left(), plot.top(), plot.width(), plot.height() - sub_h - 6),
            QRect(plot.left(), plot.bottom() - sub_h + 1, plot.width(), sub_h)};
}

std::optional<std::pair<double, double>> bt_indicator_range(const bt::IndicatorDisplaySeries& ind)
{
    std::optional<double> lo, hi;
    auto take = [&](double v) {
        if (!std::isfinite(v))
            return;
        lo = lo ? std::min(*lo, v) : v;
        hi = hi ? std::max(*hi, v) : v;
    };
    for (const auto& curve : ind.sub)
        for (double v : curve.values)
            take(v);
    for (double v : ind.hist)
        take(v);
    if (!lo)
        return std::nullopt;
    for (const auto& ref : ind.refs)
        take(ref.value);
    if (*hi - *lo <= 1e-9)
        hi = *lo + 1.0;
    const double pad = (*hi - *lo) * 0.12;
    return std::make_pair(*lo - pad, *hi + pad);
}

double bt_mark_half(double cw)
{
    return std::max(4.0, std::min(42.0, cw * 1.5 / 2.0));
}

double bt_mark_spread(const std::vector<int>& heights, double mark_half, double body)
{
    if (heights.size() < 2)
        return 0.0;
    for (int h : heights)
        if (std::abs(h - heights[0]) >= 2)
            return 0.0;
    return std::min(std::max(3.0, mark_half * 0.9), std::max(3.0, body * 0.8));
}

QPoint bt_info_panel_origin(std::optional<QPoint> anchor, QPoint plot_top_left, QSize panel, QSize widget)
{
    const int w = panel.width();
    const int h = panel.height();
    int x = plot_top_left.x() + 4;
    int y = plot_top_left.y() + 4;
    if (anchor) {
        x = anchor->x() + 14;
        y = anchor->y() + 14;
        if (x + w + 4 > widget.width())
            x = anchor->x() - 14 - w;
        if (y + h + 4 > widget.height())
            y = anchor->y() - 14 - h;
    }
    x = std::max(2, std::min(widget.width() - w - 4, x));
    y = std::max(2, std::min(widget.height() - h - 4, y));
    return {x, y};
}

} // namespace brindle
