#pragma once
// The two neighbours that plug into the backtest page: the result views
// (rank table, strategy and K-line views, trade table widths, theme) and the
// minute-bar popup controller. The page calls them through these slots; the
// base forms do nothing, so the page runs and a result reads "回测完成"
// before the views exist.
#include <QString>

#include "Calendar/core/json_io.h"

namespace brindle {

class BtResultSlots {
public:
    virtual ~BtResultSlots() = default;
    // Draws a stored result by its "type"; throws when it cannot.
    virtual void render_result(const Json& result) { (void)result; }
    // The rank table's currentCellChanged.
    virtual void rank_cell_changed(int row, int column, int previous_row, int previous_column)
    {
        (void)row, (void)column, (void)previous_row, (void)previous_column;
    }
    // The stock selector's currentIndexChanged: draws the K-line tab for the
    // stock at `row` of the shown strategy; nothing when there is none.
    virtual void stock_switched(int row) { (void)row; }
    // Spreads the trade table's columns by the user's ratios.
    virtual void apply_trade_col_widths() { }
    // The trade table header's sectionResized.
    virtual void on_trade_col_resized(int logical_index, int old_size, int new_size)
    {
        (void)logical_index, (void)old_size, (void)new_size;
    }
    // Fits the rank table's columns and tells the page the panel's width.
    virtual void fit_rank_width() { }
    // The page's colours from the tools accent colour.
    virtual void apply_theme() { }
    // Whether a drawn result still has parts coming (table rows filled a
    // slice per event-loop turn, minute bars sorted by day on a pool
    // thread). Once the last part lands the views tell the page
    // (`result_drawn`).
    virtual bool drawing() const { return false; }
};

class BtPopupSlots {
public:
    virtual ~BtPopupSlots() = default;
    // The K-line canvas's minuteRequested.
    virtual void show_minute_popup(int global_index) { (void)global_index; }
    // The canvas's minuteHidden: hide after `ms` unless the pointer enters
    // the popup.
    virtual void arm_hide_timer(int ms) { (void)ms; }
    // The canvas's freqPicked.
    virtual void pick_freq(const QString& period) { (void)period; }
    // Drops the minute cache, the pending fetch and the hover state (run
    // start, memory release).
    virtual void reset_minute_state() { }
    // Shutdown: waits for the minute worker, closes the popup.
    virtual void wait_minute_worker(int wait_ms) { (void)wait_ms; }
    virtual void close_minute_popup() { }
};

} // namespace brindle
