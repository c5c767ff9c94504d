#include "Calendar/backtest/bt_minute_popup_slots.h"

namespace brindle {

BtMinutePopupSlots::BtMinutePopupSlots(BtCanvas* canvas, QWidget* main_window, std::function<MinuteDataServer()> server)
    : source_(canvas), controller_(std::make_unique<BtMinuteController>(&source_, main_window))
{
    controller_->set_data_server_provider(std::move(server));
}

} // namespace brindle
