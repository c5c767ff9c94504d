#include "bt_core/synthetic_bar.h"

#include <cmath>
#include <stdexcept>

#include "bt_core/exact_numbers.h"
#include "bt_core/source_values.h"

namespace brindle::bt {

BarRecord _synth_bar(const std::string& date_str, const std::string& ts, const UniformDraw& rnd, double prev_close)
{
    const double x1 = rnd(), x2 = rnd(), x3 = rnd(), x4 = rnd(), x5 = rnd(), x6 = rnd(), x7 = rnd(), x8 = rnd();
    const double open = prev_close * (1 + (x1 - 0.5) * 0.02);
    const double high = open * (1 + x2 * 0.03);
    const double low = open * (1 - x3 * 0.03);
    const double close = (low + high) / 2 + (x4 - 0.5) * (high - low) * 0.5;
    const double volume = std::trunc(100000.0 + x5 * 500000.0);

    const std::string day = date_str.empty() ? ts.substr(0, 8) : date_str;
    if (day.empty() || day.size() > 18 || decimal_digits(day) != day)
        throw std::invalid_argument("synthetic bar without a day: '" + day + "'");

    BarRecord bar;
    bar.date = std::stoll(day);
    bar.open = round_half_even(open, 2);
    bar.high = round_half_even(high, 2);
    bar.low = round_half_even(low, 2);
    bar.close = round_half_even(close, 2);
    bar.volume = volume;
    bar.amount = round_half_even(volume * close, 2);
    bar.pct_chg = prev_close != 0.0 ? round_half_even((close / prev_close - 1) * 100, 2) : 0.0;
    bar.pre_close = round_half_even(prev_close, 2);
    bar.turnover = round_half_even(0.5 + x6 * 8, 2);
    bar.pb = round_half_even(0.8 + x7 * 6, 2);
    bar.pe_ttm = round_half_even(8 + x8 * 40, 2);
    return bar;
}

} // namespace brindle::bt
