#pragma once
// The arithmetic of the chart window that needs no drawing: the visible
// slice of K-lines, the trading-minute axis, the published layouts, the
// texts of times and volumes, and the mouse mapping (pixels to an index
// round half to even; an index to pixels truncates).
#include <QString>

#include <optional>
#include <vector>

namespace brindle {

// The visible bars: rows [off, off + len) of n_total; `count` is the bounded
// zoom (10..max_count) and `pan` the bounded shift the caller stores back.
struct KlineWindow {
    int off = 0;
    int len = 0;
    int count = 0;
    int n_total = 0;
    int pan = 0;
};
KlineWindow market_kl_window(int n_total, int count, int max_count, std::optional<long long> pan);

// "202401150930" -> "09:30" ("2024-01-15 09:30" when full); any text that
// is not exactly twelve characters is returned as it is.
QString market_fmt_ktime(const QString& s, bool full = false);
// "12-17 09:30" of "202412170930", for axes whose bars span several days;
// any text that is not exactly twelve characters is returned as it is.
QString market_fmt_kday_time(const QString& s);
// 1.23亿, 10000.00万, or the integer part.
QString market_fmt_vol(double v);
// A percentage with two decimals and "%", with its sign ("+1.20%") when
// `sign`; a value that rounds to zero reads "+0.00%" / "0.00%", never "-0.00%".
QString market_fmt_pct(double v, bool sign = true);

// Minute of day from the first four characters "HHMM"; none otherwise.
std::optional<int> market_minute_of_day(const QString& t);
// Elapsed trading minute (0..240, lunch takes no room; 11:30 and 13:00 are
// both 120), none outside 09:30-11:30 and 13:00-15:00.
std::optional<int> market_elapsed_minute(std::optional<int> minute_of_day);

// Pane geometry of the intraday chart for a W x H canvas.
struct MinuteGeometry {
    int padL = 56, padR = 56, padT = 44, padB = 30;
    int volH = 0, volTop = 0, priceH = 0, chartW = 0;
};
MinuteGeometry market_minute_geometry(int w, int h);

// Pane geometry of the K-line chart for a W x H canvas.
struct KlineGeometry {
    int padL = 56, padR = 56, padT = 16, padB = 30;
    int volH = 0, volTop = 0, priceH = 0, chartW = 0;
};
KlineGeometry market_kline_geometry(int w, int h);

// What the intraday painter leaves for the mouse handler.
struct IntradayLayout {
    int padL = 0;
    int chartW = 0;
    int e_first = 0;
    int e_last = 0;
    int padT = 0;
    int priceH = 0;
    double minP = 0;
    double maxP = 0;
};

// What the K-line painter leaves for the mouse handler (n >= 1).
struct KlineLayout {
    int padL = 0;
    int chartW = 0;
    int n = 0;
    int padT = 0;
    int volTop = 0;
    double minP = 0;
    double maxP = 0;
};

// Nearest integer, exact halves to the even one.
long long market_round_half_even(double v);

// The visible bar nearest to pointer x, clamped to 0..n-1.
int market_kl_cross_index(int x, const KlineLayout& layout);

// The painted point whose elapsed minute is nearest to pointer x (the
// earlier one on ties); none when no point has an elapsed minute or the
// plot has no width.
std::optional<int> market_minute_cross_index(int x, const IntradayLayout& layout,
                                             const std::vector<std::optional<int>>& els);

// Drag-pan measured from the press: the rounded bar count and the pan it
// gives within 0..max(0, total - visible). A slot of 0 counts as 1 px.
struct DragStep {
    long long bars = 0;
    int pan = 0;
};
DragStep market_drag_pan(int x, int x0, int pan0, double slot, int total, int count, int max_count);

// One wheel step: away from the user shows 10 more bars, anything else 10
// fewer, within 10..max_count.
int market_wheel_count(int count, int delta_y, int max_count);

} // namespace brindle
