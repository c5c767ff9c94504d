#include "bt_core/indicator_account.h"

#include "bt_core/exact_numbers.h"

namespace brindle::bt {

IndicatorAccount::IndicatorAccount(double cash, double fee_rate) : cash_(cash), fee_rate_(fee_rate) { }

bool IndicatorAccount::buy(int index, const std::string& date, double price, double amount)
{
    const double fee = amount * fee_rate_;
    const double total = amount + fee;
    if (total > cash_ || price <= 0 || amount <= 0)
        return false;
    const double bought = amount / price;
    cash_ -= total;
    shares_ += bought;
    cost_ = shares_ != 0 ? (cost_ * (shares_ - bought) + amount) / shares_ : 0.0;
    trades_.push_back({index, date, "B", round_half_even(price, 3), round_half_even(bought, 2),
                       round_half_even(amount, 2), round_half_even(fee, 2)});
    return true;
}

bool IndicatorAccount::sell(int index, const std::string& date, double price, double ratio)
{
    if (shares_ <= 0 || price <= 0)
        return false;
    const double sold = shares_ * ratio;
    const double amount = sold * price;
    const double fee = amount * fee_rate_;
    cash_ += amount - fee;
    shares_ -= sold;
    trades_.push_back({index, date, "S", round_half_even(price, 3), round_half_even(sold, 2),
                       round_half_even(amount, 2), round_half_even(fee, 2)});
    return true;
}

} // namespace brindle::bt
