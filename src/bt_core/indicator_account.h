#pragma once
// The indicator strategy's cash account of one code: long only, one
// position at a time, fractional shares, trades at the close, a fee on
// buys and on sells. A buy of no shares (no cash, a zero amount) and any
// trade at a price <= 0 are refused and leave no trace.
#include <string>
#include <vector>

namespace brindle::bt {

struct IndicatorTrade {
    int index = 0;     // bar index in the code's bars
    std::string date;  // the bar's date digits
    std::string side;  // "B" or "S"
    double price = 0;  // 3 places
    double shares = 0; // 2 places
    double amount = 0; // 2 places
    double fee = 0;    // 2 places
};

class IndicatorAccount {
public:
    explicit IndicatorAccount(double cash, double fee_rate = 0.001);

    // Puts `amount` (fee on top) into shares; false when refused.
    bool buy(int index, const std::string& date, double price, double amount);
    // Sells `ratio` of the holding, the fee off the proceeds; false when
    // refused (nothing held, or a price <= 0).
    bool sell(int index, const std::string& date, double price, double ratio = 1.0);

    double cash() const { return cash_; }
    double shares() const { return shares_; }
    double cost() const { return cost_; }
    const std::vector<IndicatorTrade>& trades() const { return trades_; }

private:
    double cash_;
    double shares_ = 0.0;
    double cost_ = 0.0;
    std::vector<IndicatorTrade> trades_;
    double fee_rate_;
};

} // namespace brindle::bt
