#include "bt_core/probe_dates.h"

#include <algorithm>

#include "bt_core/source_values.h"

namespace brindle::bt {

std::string _date_digits(const std::string& value)
{
    return decimal_digits(value);
}

std::int64_t _window_day_int(const std::string& value)
{
    const std::string digits = _date_digits(value).substr(0, 8);
    return digits.empty() ? 0 : std::stoll(digits);
}

bool _has_minute_stamps(const BarList& bars)
{
    const std::size_t n = std::min<std::size_t>(12, bars.size());
    for (std::size_t i = 0; i < n; ++i)
        if (bars[i].date > 0 && std::to_string(bars[i].date).size() >= 12)
            return true;
    return false;
}

} // namespace brindle::bt
