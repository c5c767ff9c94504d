#include "Calendar/backtest/minute_chart_view.h"

#include <algorithm>
#include <cmath>

namespace brindle {

namespace minute_chart_view {

int largest_off(const MinuteChartState& s)
{
    return std::max(0, int(s.bars.size()) - s.count);
}

// Nearest whole number, ties to the even one.
int half_even(double v)
{
    return int(std::nearbyint(v));
}

} // namespace minute_chart_view

void minute_view_press(MinuteChartState& s, bool left_button, int x)
{
    if (s.bars.empty() || !left_button)
        return;
    s.panning = true;
    s.pan_start_x = x;
    s.pan_start_off = s.off;
}

void minute_view_release(MinuteChartState& s)
{
    s.panning = false;
    s.pan_start_x.reset();
}

bool minute_view_move(MinuteChartState& s, const std::optional<KlLayout>& layout, int x, int y)
{
    if (s.bars.empty() || !layout)
        return false;
    const double slot = double(layout->chartW) / std::max(1, layout->n);
    if (s.panning && s.pan_start_x) {
        const int step = slot > 0 ? minute_chart_view::half_even((x - *s.pan_start_x) / slot) : 0;
        const int new_off = std::max(0, std::min(minute_chart_view::largest_off(s), s.pan_start_off - step));
        if (new_off == s.off)
            return false;
        s.off = new_off;
        s.clear_cross();
        return true;
    }
    const int idx = minute_chart_view::half_even((x - layout->padL) / slot - 0.5);
    s.cross_idx = std::max(0, std::min(layout->n - 1, idx));
    s.cross_y = y;
    return true;
}

bool minute_view_leave(MinuteChartState& s)
{
    if (s.cross_idx == -1 && !s.cross_y)
        return false;
    s.clear_cross();
    return true;
}

bool minute_view_wheel(MinuteChartState& s, int dy, bool shift)
{
    if (s.bars.empty())
        return false;
    const bool up = dy > 0;
    const int total = int(s.bars.size());
    if (shift) {
        const int new_off = std::max(0, std::min(minute_chart_view::largest_off(s), s.off + (up ? 4 : -4)));
        if (new_off == s.off)
            return false;
        s.off = new_off;
        s.clear_cross();
        return true;
    }
    const int old = s.count;
    s.count = up ? std::min(s.max_count, s.count + 10) : std::max(10, s.count - 10);
    if (s.count == old)
        return false;
    const int old_end = std::max(0, total - old);
    const int new_end = std::max(0, total - s.count);
    s.off = s.off >= old_end ? new_end : std::min(s.off, new_end);
    s.clear_cross();
    return true;
}

} // namespace brindle
