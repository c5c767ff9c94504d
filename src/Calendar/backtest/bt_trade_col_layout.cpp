#include "Calendar/backtest/bt_trade_col_layout.h"

#include <algorithm>
#include <cmath>

namespace brindle {

const std::vector<int>& bt_trade_min_widths()
{
    static const std::vector<int> widths{56, 104, 88, 72, 96, 92, 104, 124, 88, 104, 104, 104};
    return widths;
}

std::vector<double> bt_default_trade_ratios()
{
    const std::vector<int>& mins = bt_trade_min_widths();
    double sum = 0.0;
    for (int w : mins)
        sum += w;
    std::vector<double> ratios;
    for (int w : mins)
        ratios.push_back(w / sum);
    return ratios;
}

std::vector<double> bt_trade_ratios_from_config(const Json& saved)
{
    if (!saved.is_array() || saved.size() != bt_trade_min_widths().size())
        return bt_default_trade_ratios();
    std::vector<double> ratios;
    for (const Json& v : saved) {
        if (!v.is_number())
            return bt_default_trade_ratios();
        const double r = v.get<double>();
        if (!std::isfinite(r))
            return bt_default_trade_ratios();
        ratios.push_back(std::max(0.01, r));
    }
    return ratios;
}

std::vector<int> bt_trade_content_floors(const std::vector<int>& text_widths, int column_count)
{
    const std::vector<int>& mins = bt_trade_min_widths();
    std::vector<int> floors;
    for (int c = 0; c < column_count; ++c) {
        const int base = c < static_cast<int>(mins.size()) ? mins[static_cast<std::size_t>(c)] : 80;
        const int text = c < static_cast<int>(text_widths.size()) ? text_widths[static_cast<std::size_t>(c)] + 28 : 0;
        floors.push_back(std::max(base, text));
    }
    return floors;
}

std::vector<int> bt_trade_col_widths(int vw, const std::vector<double>& ratios, const std::vector<int>& floors)
{
    const std::size_t n = floors.size();
    if (vw <= 0 || n == 0 || ratios.size() != n)
        return {};
    std::vector<double> t(n);
    double total = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        t[i] = std::max(static_cast<double>(floors[i]), ratios[i] * vw);
        total += t[i];
    }
    if (total > vw + 0.5) {
        double sum_floor = 0.0;
        double reducible = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            sum_floor += floors[i];
            if (t[i] - floors[i] > 0)
                reducible += t[i] - floors[i];
        }
        if (reducible > 1e-9 && sum_floor < vw) {
            const double s = (vw - sum_floor) / reducible;
            for (std::size_t i = 0; i < n; ++i)
                t[i] = t[i] > floors[i] ? floors[i] + (t[i] - floors[i]) * s : floors[i];
        }
    }
    std::vector<int> target(n);
    long long sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        target[i] = static_cast<int>(std::nearbyint(t[i])); // halves to even
        sum += target[i];
    }
    const long long diff = vw - sum;
    if (diff != 0) {
        std::size_t idx = 0;
        long long best = -1;
        for (std::size_t i = 0; i < n; ++i) {
            const long long room = static_cast<long long>(target[i]) - floors[i];
            if (room > best) {
                best = room;
                idx = i;
            }
        }
        target[idx] = static_cast<int>(std::max<long long>(floors[idx], target[idx] + diff));
    }
    for (int& w : target)
        w = std::max(1, w);
    return target;
}

} // namespace brindle
