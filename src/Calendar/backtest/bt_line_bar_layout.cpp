#include "Calendar/backtest/bt_line_bar_layout.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <QFontMetrics>

#include "Calendar/backtest/bt_canvas_format.h"
#include "bt_core/bar_record.h"

namespace brindle {

// Named, not anonymous: the canvas's own paint helpers share a unity build.
namespace bt_line_bar_detail {

constexpr int kLeftMargin = 40;
constexpr int kTopMargin = 30;
constexpr int kRightMargin = 12;
constexpr int kBottomMargin = 36;
constexpr int kAxisGap = 6;    // between a scale's values and the plot
constexpr int kLabelGap = 8;   // least room between two axis dates
constexpr int kLegendGap = 30; // between the two legend entries

bool present(const bt::BarNumber& v)
{
    return v && std::isfinite(*v);
}

std::vector<double> present_values(const BtValues& values)
{
    std::vector<double> out;
    out.reserve(values.size());
    for (const auto& v : values)
        if (present(v))
            out.push_back(*v);
    return out;
}

std::pair<double, double> right_axis_range(const std::vector<double>& values)
{
    auto [mn, mx] = std::minmax_element(values.begin(), values.end());
    double lo = *mn;
    double hi = *mx;
    if (hi == lo)
        hi = lo + 1.0;
    const double pad = (hi - lo) * 0.08;
    return {lo - pad, hi + pad};
}

int y_of(const QRect& plot, double v, double lo, double hi)
{
    return plot.bottom() - static_cast<int>((v - lo) / (hi - lo) * plot.height());
}

class TextPlacer {
public:
    explicit TextPlacer(const QFontMetrics& fm) : fm_(fm) { }
    // The box spans the font's line and any taller glyph a fallback font
    // brings (the Chinese texts).
    BtChartText at(const QString& text, int x, int baseline, const QColor& colour) const
    {
        const QRect ink = fm_.boundingRect(text);
        const int up = std::max(fm_.ascent(), -ink.top());
        const int down = std::max(fm_.descent(), ink.bottom() + 1);
        return {text, QPoint(x, baseline), QRect(x, baseline - up, width(text), up + down), colour};
    }
    int width(const QString& text) const { return std::max(1, fm_.horizontalAdvance(text)); }
    int widest(const QStringList& texts) const
    {
        int w = 0;
        for (const QString& t : texts)
            w = std::max(w, width(t));
        return w;
    }

private:
    const QFontMetrics& fm_;
};

// Five values from the top of the range down, one per grid line.
QStringList scale_texts(double lo, double hi, const char* format)
{
    QStringList out;
    for (int k = 0; k <= 4; ++k)
        out << QString::asprintf(format, hi - (hi - lo) * k / 4.0);
    return out;
}

// The top value hangs below the plot's top edge and the bottom one sits
// above its bottom edge, clear of the dates under the plot.
void place_scale(std::vector<BtChartText>& out, const TextPlacer& place, const QFontMetrics& fm, const QRect& plot,
                 const QStringList& texts, int x, const QColor& colour)
{
    for (int k = 0; k <= 4; ++k) {
        const int y = static_cast<int>(plot.top() + plot.height() * k / 4.0);
        const int baseline = k == 0 ? y + fm.ascent() : k == 4 ? y - fm.descent() - 1 : y + fm.ascent() / 2 - 1;
        out.push_back(place.at(texts[k], x, baseline, colour));
    }
}

// Adds `label` unless it would touch a text already placed on its row.
bool place_clear(std::vector<BtChartText>& row, BtChartText label)
{
    const QRect room = label.box.adjusted(-kLabelGap / 2, 0, kLabelGap / 2, 0);
    for (const BtChartText& t : row)
        if (room.intersects(t.box))
            return false;
    row.push_back(std::move(label));
    return true;
}

struct Scales {
    double lo = 0.0;
    double hi = 1.0;
    QStringList left;
    std::optional<std::pair<double, double>> right_range;
    QStringList right;
    bool legend = false;
};

Scales measure(const BtLineBarSeries& s, const std::vector<double>& nums)
{
    Scales out;
    double lo = *std::min_element(nums.begin(), nums.end());
    double hi = *std::max_element(nums.begin(), nums.end());
    const bool line = s.mode != BtChartMode::Bar;
    if (line && !s.extra.empty()) {
        for (double v : present_values(s.extra)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    std::tie(out.lo, out.hi) = _y_scale(lo, hi);
    out.left = scale_texts(out.lo, out.hi, "%.2f");
    const int n = static_cast<int>(s.yvals.size());
    if (!line && static_cast<int>(s.line2.size()) == n) {
        const std::vector<double> v2 = present_values(s.line2);
        if (v2.size() >= 2) {
            out.right_range = right_axis_range(v2);
            out.right = scale_texts(out.right_range->first, out.right_range->second, "%.0f");
        }
    }
    if (line && static_cast<int>(s.right_series.size()) == n) {
        const std::vector<double> r2 = present_values(s.right_series);
        if (!r2.empty()) {
            out.right_range = right_axis_range(r2);
            out.right = scale_texts(out.right_range->first, out.right_range->second, "%.1f%%");
        }
    }
    out.legend = line && present_values(s.extra).size() >= 2;
    return out;
}

void lay_bars(BtLineBarLayout& out, const BtLineBarSeries& s, const Scales& sc, const TextPlacer& place, int label_y,
              int right_limit)
{
    const QRect& plot = out.plot;
    const int n = static_cast<int>(s.yvals.size());
    const double bw = static_cast<double>(plot.width()) / std::max(1, n);
    out.slot = bw;
    for (int i = 0; i < n; ++i) {
        const auto& v = s.yvals[static_cast<std::size_t>(i)];
        if (!present(v))
            continue;
        const double h = (*v - sc.lo) / (sc.hi - sc.lo) * plot.height();
        const int yb = plot.bottom() - static_cast<int>(h);
        out.bars.emplace_back(static_cast<int>(plot.left() + i * bw + bw * 0.2), yb, static_cast<int>(bw * 0.6),
                              plot.bottom() - yb);
    }

    // Ranked bars are numbered, drawdown bars named by their years, others
    // carry their dates; a step that would crowd the texts grows until they
    // fit side by side.
    const QColor grey(QStringLiteral("#888888"));
    const bool ranked = !s.bar_meta.empty() && static_cast<int>(s.bar_meta.size()) == n;
    const auto text_of = [&](int i) {
        if (!ranked)
            return i < s.dates.size() ? s.dates[i] : QString();
        const BtBarMeta& meta = s.bar_meta[static_cast<std::size_t>(i)];
        return meta.dd ? meta.name : QString::number(i + 1);
    };
    int widest = 0;
    for (int i = 0; i < n; ++i)
        widest = std::max(widest, place.width(text_of(i)));
    int step = ranked ? (n <= 20 ? 1 : std::max(1, n / 15)) : std::max(1, n / 8);
    while (step < n && step * bw < widest + kLabelGap)
        ++step;
    std::vector<BtChartText> row;
    for (int i = 0; i < n; i += step) {
        const QString text = text_of(i);
        if (text.isEmpty())
            continue;
        const int w = place.width(text);
        int x = ranked ? plot.left() + static_cast<int>(i * bw + bw * 0.5) - w / 2
                       : plot.left() + static_cast<int>(i * bw) + 2;
        x = std::min(x, right_limit - w);
        place_clear(row, place.at(text, x, label_y, grey));
    }
    out.texts.insert(out.texts.end(), row.begin(), row.end());

    if (sc.right_range) {
        const auto [lo2, hi2] = *sc.right_range;
        BtChartLine purple{{}, QColor(QStringLiteral("#6a1b9a")), 1.4};
        for (int i = 0; i < n; ++i) {
            const auto& v = s.line2[static_cast<std::size_t>(i)];
            if (present(v))
                purple.points.emplace_back(plot.left() + i * bw + bw * 0.5, y_of(plot, *v, lo2, hi2));
        }
        out.lines.push_back(std::move(purple));
    }
}

void lay_lines(BtLineBarLayout& out, const BtLineBarSeries& s, const Scales& sc, const TextPlacer& place, int label_y,
               int right_limit)
{
    const QRect& plot = out.plot;
    const int n = static_cast<int>(s.yvals.size());
    const double step = static_cast<double>(plot.width()) / std::max(1, n - 1);
    out.slot = step;
    const auto points_of = [&](const BtValues& values) {
        std::vector<QPointF> pts;
        for (std::size_t i = 0; i < values.size(); ++i)
            if (present(values[i]))
                pts.emplace_back(plot.left() + static_cast<double>(i) * step, y_of(plot, *values[i], sc.lo, sc.hi));
        return pts;
    };
    BtChartLine main{points_of(s.yvals), QColor(QStringLiteral("#1976d2")), 1.4};
    if (main.points.size() < 2)
        return;
    out.lines.push_back(std::move(main));

    // The first and the last date at the ends, the dates between them where
    // they keep clear of the ends and of each other.
    const QColor grey(QStringLiteral("#888888"));
    std::vector<BtChartText> row;
    if (!s.dates.isEmpty()) {
        row.push_back(place.at(_axis_date_label(s.dates[0]), plot.left() - 2, label_y, grey));
        // A dates list shorter than the values has no label for the last point.
        if (n - 1 < s.dates.size() && n > 1) {
            const QString last = _axis_date_label(s.dates[n - 1]);
            const int x = std::min(plot.right() - place.width(last) + 2, right_limit - place.width(last));
            place_clear(row, place.at(last, x, label_y, grey));
        }
    }
    const int kk = std::max(1, n / 6);
    for (int i = kk; i < n - 1 && i < s.dates.size(); i += kk) {
        const QString lab = _axis_date_label(s.dates[i]);
        place_clear(row, place.at(lab, plot.left() + static_cast<int>(i * step) - place.width(lab) / 2, label_y, grey));
    }
    out.texts.insert(out.texts.end(), row.begin(), row.end());

    if (sc.legend)
        out.lines.push_back({points_of(s.extra), QColor(QStringLiteral("#f9a825")), 1.6});
}

} // namespace bt_line_bar_detail

BtLineBarLayout bt_line_bar_layout(const QRect& widget, const QFontMetrics& fm, const BtLineBarSeries& s)
{
    using namespace bt_line_bar_detail;
    BtLineBarLayout out;
    const TextPlacer place(fm);
    if (!s.title.isEmpty())
        out.title_box = fm.boundingRect(widget.adjusted(0, 3, 0, 0), Qt::AlignHCenter | Qt::AlignTop, s.title);
    out.plot = widget.adjusted(kLeftMargin, kTopMargin, -kRightMargin, -kBottomMargin);
    const std::vector<double> nums = present_values(s.yvals);
    if (nums.empty())
        return out;

    const Scales sc = measure(s, nums);
    out.lo = sc.lo;
    out.hi = sc.hi;
    const bool line = s.mode != BtChartMode::Bar;
    const QString yield_title = QStringLiteral("收益率%");
    const QString total_text = QStringLiteral("— 总资产");
    const QString cash_text = QStringLiteral("— 现金");
    const bool yield_title_shown = line && sc.right_range.has_value();

    // Margins that hold the scales beside the plot, a row under the title
    // for the legend and the yield title, and the dates under the plot.
    const int left = std::max(kLeftMargin, 4 + place.widest(sc.left) + kAxisGap);
    int right_column = sc.right.isEmpty() ? 0 : place.widest(sc.right);
    if (yield_title_shown)
        right_column = std::max(right_column, place.width(yield_title));
    const int right = right_column ? std::max(kRightMargin, kAxisGap + right_column + 4) : kRightMargin;
    const int title_bottom = std::max(3 + fm.height(), out.title_box.isEmpty() ? 0 : out.title_box.bottom() + 1);
    const bool second_row = sc.legend || yield_title_shown;
    // The row's own line: how far its texts reach above and below the baseline.
    int row_up = fm.ascent();
    int row_height = fm.height();
    for (const QString& t : {yield_title, total_text, cash_text}) {
        const QRect box = place.at(t, 0, 0, {}).box;
        row_up = std::max(row_up, -box.top());
        row_height = std::max(row_height, box.height());
    }
    const int top = second_row ? std::max(kTopMargin, title_bottom + 2 + row_height + 4) : kTopMargin;
    const int bottom = std::max(kBottomMargin, 4 + fm.height() + 2);
    out.plot = widget.adjusted(left, top, -right, -bottom);
    if (out.plot.width() <= 10 || out.plot.height() <= 10)
        return out;
    const QRect& plot = out.plot;

    place_scale(out.texts, place, fm, plot, sc.left, 4, QColor(QStringLiteral("#888888")));
    const int label_y = plot.bottom() + 4 + fm.ascent();
    const int right_limit = widget.right() - 1;
    if (line) {
        lay_lines(out, s, sc, place, label_y, right_limit);
        if (out.lines.empty())
            return out; // fewer than two points: the left scale alone
    } else {
        lay_bars(out, s, sc, place, label_y, right_limit);
    }
    if (sc.right_range) {
        const QColor colour(line ? QStringLiteral("#2e7d32") : QStringLiteral("#6a1b9a"));
        place_scale(out.texts, place, fm, plot, sc.right, plot.right() + kAxisGap, colour);
    }

    const int row_baseline = title_bottom + 2 + row_up;
    int legend_limit = plot.right();
    if (yield_title_shown) {
        const BtChartText t =
            place.at(yield_title, plot.right() + kAxisGap, row_baseline, QColor(QStringLiteral("#2e7d32")));
        legend_limit = t.box.left() - kLabelGap;
        out.texts.push_back(t);
    }
    if (sc.legend) {
        const int w1 = place.width(total_text);
        const int w2 = place.width(cash_text);
        const int total = w1 + kLegendGap + w2;
        int x0 = static_cast<int>(plot.left() + (plot.width() - total) / 2.0);
        x0 = std::max(plot.left(), std::min(x0, legend_limit - total));
        out.texts.push_back(place.at(total_text, x0, row_baseline, QColor(QStringLiteral("#1976d2"))));
        out.texts.push_back(place.at(cash_text, x0 + w1 + kLegendGap, row_baseline, QColor(QStringLiteral("#f9a825"))));
    }
    return out;
}

} // namespace brindle
