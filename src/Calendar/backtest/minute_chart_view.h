#pragma once
// The data of the popup chart and what the pointer does to it: a left drag
// pans bar for bar from the press point, the wheel zooms by 10 bars keeping
// the right end (or the left edge), Shift with the wheel pans by 4 bars, and
// a plain move puts the crosshair on the bar whose centre is nearest. Each
// handler says whether the chart must be repainted. No widgets here.
#include <optional>
#include <vector>

#include "Calendar/backtest/minute_popup_types.h"
#include "bt_core/bar_record.h"

namespace brindle {

struct MinuteChartState {
    bt::BarList bars; // the day's bars, ascending by the text of `date`
    std::vector<PopupTrade> trades;
    std::optional<double> pre;
    int count = 60;      // bars in the view window
    int max_count = 240; // upper bound of count
    int off = 0;         // index of the first visible bar
    int cross_idx = -1;  // crosshair bar within the window; -1 = none
    std::optional<int> cross_y;
    bool idx_valid = false; // the trades' idx index these very bars
    bool panning = false;
    std::optional<int> pan_start_x;
    int pan_start_off = 0;

    void clear_cross()
    {
        cross_idx = -1;
        cross_y.reset();
    }
};

// Left press on a chart with bars starts a drag.
void minute_view_press(MinuteChartState& s, bool left_button, int x);
// Any release ends a drag.
void minute_view_release(MinuteChartState& s);
// Drag step or crosshair; true when the chart must be repainted.
bool minute_view_move(MinuteChartState& s, const std::optional<KlLayout>& layout, int x, int y);
// Hides the crosshair; true when one was shown.
bool minute_view_leave(MinuteChartState& s);
// One wheel step: dy > 0 is up; true when the window changed.
bool minute_view_wheel(MinuteChartState& s, int dy, bool shift);

} // namespace brindle
