#pragma once
// The K-line canvas as the minute-popup controller reads it, and the three
// connections the backtest page makes from that canvas to the controller
// (each through safe_slot): minuteRequested shows, minuteHidden arms the
// 260 ms grace, freqPicked switches the period.
#include "Calendar/backtest/bt_minute_controller.h"

namespace brindle {

class BtCanvas;

class BtCanvasMinuteSource final : public MinuteCandleSource {
public:
    explicit BtCanvasMinuteSource(BtCanvas* canvas) : canvas_(canvas) { }

    QString stock_code() const override;
    QString stock_name() const override;
    QString gran() const override;
    const bt::BarList& candle_bars() const override;
    bt::BarList intraday_day(const QString& date8) const override;
    CandleSideTrades candle_side(int gi, bool buy) const override;
    void set_popup_ref(BtMinutePopup* popup) override;

private:
    BtCanvas* canvas_;
};

void connect_minute_controller(BtCanvas* canvas, BtMinuteController* controller);

} // namespace brindle
