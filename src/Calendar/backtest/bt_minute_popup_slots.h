#pragma once
// The backtest page's popup slots filled by the minute-bar popup controller
// over the page's K-line canvas: the page forwards the canvas's signals and
// its run and shutdown steps here.
#include <functional>
#include <memory>

#include "Calendar/backtest/bt_canvas_minute_source.h"
#include "Calendar/backtest/bt_minute_controller.h"
#include "Calendar/backtest/bt_page_slots.h"

namespace brindle {

class BtMinutePopupSlots final : public BtPopupSlots {
public:
    // `main_window` is what the popup is placed over; `server` names the
    // page's data server at each fetch start.
    BtMinutePopupSlots(BtCanvas* canvas, QWidget* main_window, std::function<MinuteDataServer()> server);
    BtMinutePopupSlots(const BtMinutePopupSlots&) = delete;
    BtMinutePopupSlots& operator=(const BtMinutePopupSlots&) = delete;

    void show_minute_popup(int global_index) override { controller_->_bt_show_minute_popup(global_index); }
    void arm_hide_timer(int ms) override { controller_->_bt_arm_hide_timer(ms); }
    void pick_freq(const QString& period) override { controller_->_bt_popup_pick_freq(period); }
    void reset_minute_state() override { controller_->clear_minute_state(); }
    void wait_minute_worker(int wait_ms) override { controller_->wait_minute_worker(wait_ms); }
    void close_minute_popup() override { controller_->close_minute_popup(); }

    BtMinuteController& controller() { return *controller_; }

private:
    BtCanvasMinuteSource source_;
    std::unique_ptr<BtMinuteController> controller_;
};

} // namespace brindle
