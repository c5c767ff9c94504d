#pragma once
// The backtest port of a program whose backtest engine has loaded.
#include <memory>

#include "Calendar/app/feature_ports.h"

namespace brindle {

// Loads the engine; nullptr when it is absent (for example a TICKVAULT_PORT
// that is no number). A loaded engine also serves the market data layer's
// minute bars through its online chain.
std::unique_ptr<BacktestPort> make_bt_engine_port();

} // namespace brindle
