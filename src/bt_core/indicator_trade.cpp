#include "bt_core/indicator_trade.h"

#include "bt_core/exact_numbers.h"
#include "bt_core/signal_templates.h"

namespace brindle::bt {

IndicatorCodeResult _indicator_trade(const SharedBars& bars, double capital, const IndicatorTradeRequest& request)
{
    IndicatorCodeResult result;
    result.bars = bars;
    Series highs;
    Series lows;
    for (const BarRecord& bar : *bars) {
        result.dates.push_back(std::to_string(bar.date));
        result.closes.push_back(bar.close);
        highs.push_back(bar.high.value_or(bar.close));
        lows.push_back(bar.low.value_or(bar.close));
    }
    const SignalLists lists = !request.buy_tpl.empty() || !request.sell_tpl.empty()
        ? indicator_signals_cond(request.indicator, result.closes, highs, lows, request.buy_tpl, request.sell_tpl,
                                 request.n1, request.n2, request.level)
        : compute_indicator(request.indicator, result.closes, highs, lows);

    IndicatorAccount account(capital, request.fee);
    double entry_close = 0.0; // 0: no entry
    if (!bars->empty())
        result.equity.push_back(round_half_even(capital, 2));
    for (std::size_t i = 1; i < bars->size(); ++i) {
        const double price = result.closes[i];
        const int index = static_cast<int>(i);
        const std::string& date = result.dates[i];
        if (request.stop_loss && *request.stop_loss != 0 && account.shares() > 0 && entry_close != 0
            && price <= entry_close * (1 - *request.stop_loss))
            account.sell(index, date, price, 1.0);
        if (lists.buy[i] != 0 && account.shares() == 0) {
            account.buy(index, date, price, account.cash() * 0.98);
            entry_close = price;
        } else if (lists.sell[i] != 0 && account.shares() > 0) {
            // A refused sale keeps the position, and with it its stop line.
            if (account.sell(index, date, price, 1.0))
                entry_close = 0.0;
        }
        result.equity.push_back(round_half_even(account.cash() + account.shares() * price, 2));
    }
    result.trades = account.trades();
    for (const IndicatorTrade& trade : result.trades)
        (trade.side == "B" ? result.buy_signals : result.sell_signals).push_back(trade.index);
    return result;
}

} // namespace brindle::bt
