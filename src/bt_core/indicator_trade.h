#pragma once
// One code of an indicator backtest: signals computed once (the classic
// rule, or the templates when one is given), then a walk over the bars from
// the second on, buying with 98 % of the cash on a buy signal while flat,
// selling everything on a sell signal or when the close falls to the stop
// line below the entry close, and one account value per bar.
#include <optional>
#include <string>
#include <vector>

#include "bt_core/bar_record.h"
#include "bt_core/indicator_account.h"

namespace brindle::bt {

struct IndicatorCodeResult {
    SharedBars bars;
    std::vector<std::string> dates;
    std::vector<double> closes;
    std::vector<IndicatorTrade> trades;
    std::vector<double> equity;    // 2 places
    std::vector<int> buy_signals;  // bar indexes of the buys made ("signals")
    std::vector<int> sell_signals; // bar indexes of the sales made
};

struct IndicatorTradeRequest {
    std::string indicator;
    double fee = 0.001;
    std::optional<double> stop_loss; // fraction below the entry close
    std::string buy_tpl;
    std::string sell_tpl;
    double n1 = 5;
    double n2 = 20;
    double level = 30.0;
};

IndicatorCodeResult _indicator_trade(const SharedBars& bars, double capital, const IndicatorTradeRequest& request);

} // namespace brindle::bt
