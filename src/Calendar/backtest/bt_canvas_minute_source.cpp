#include "Calendar/backtest/bt_canvas_minute_source.h"

#include "Calendar/backtest/bt_canvas.h"
#include "Calendar/backtest/bt_minute_popup.h"
#include "Calendar/core/safe_slot.h"

namespace brindle {

QString BtCanvasMinuteSource::stock_code() const
{
    return canvas_->stock_code();
}

QString BtCanvasMinuteSource::stock_name() const
{
    return canvas_->stock_name();
}

QString BtCanvasMinuteSource::gran() const
{
    return canvas_->gran();
}

const bt::BarList& BtCanvasMinuteSource::candle_bars() const
{
    return canvas_->cbars();
}

bt::BarList BtCanvasMinuteSource::intraday_day(const QString& date8) const
{
    return canvas_->intraday_map().day(date8);
}

CandleSideTrades BtCanvasMinuteSource::candle_side(int gi, bool buy) const
{
    CandleSideTrades side;
    const auto& trades = buy ? canvas_->buy_trades() : canvas_->sell_trades();
    if (const auto it = trades.find(gi); it != trades.end())
        for (const CandleTradeEntry& e : it->second)
            side.trades.push_back({e.price, e.shares});
    const auto& intraday = buy ? canvas_->buy_intraday() : canvas_->sell_intraday();
    if (const auto it = intraday.find(gi); it != intraday.end())
        side.intraday.assign(it->second.begin(), it->second.end());
    const auto& dts = buy ? canvas_->buy_trade_dt() : canvas_->sell_trade_dt();
    if (const auto it = dts.find(gi); it != dts.end())
        side.dts.assign(it->second.begin(), it->second.end());
    return side;
}

void BtCanvasMinuteSource::set_popup_ref(BtMinutePopup* popup)
{
    canvas_->set_popup_ref(popup);
}

void connect_minute_controller(BtCanvas* canvas, BtMinuteController* controller)
{
    QObject::connect(canvas, &BtCanvas::minuteRequested, controller,
                     safe_slot(QStringLiteral("BtMinuteController._bt_show_minute_popup"),
                               [controller](int gi) { controller->_bt_show_minute_popup(gi); }));
    QObject::connect(canvas, &BtCanvas::minuteHidden, controller,
                     safe_slot(QStringLiteral("BtMinuteController._bt_arm_hide_timer"),
                               [controller] { controller->_bt_arm_hide_timer(260); }));
    QObject::connect(canvas, &BtCanvas::freqPicked, controller,
                     safe_slot(QStringLiteral("BtMinuteController._bt_popup_pick_freq"),
                               [controller](const QString& freq) { controller->_bt_popup_pick_freq(freq); }));
}

} // namespace brindle
