#include "bt_core/performance_metrics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

#include "bt_core/exact_numbers.h"
#include "bt_core/source_values.h"

namespace brindle::bt {

std::vector<double> _cum_return(const std::vector<double>& equity)
{
    if (equity.empty() || equity[0] == 0)
        return {};
    std::vector<double> out;
    out.reserve(equity.size());
    for (double e : equity)
        out.push_back(round_half_even((e / equity[0] - 1) * 100, 3));
    return out;
}

double _annualized(const std::vector<double>& equity, double n_periods_per_year)
{
    if (equity.size() < 2 || equity[0] == 0)
        return 0.0;
    const double total = equity.back() / equity[0] - 1;
    if (total <= -1)
        return -100.0;
    const double n = static_cast<double>(equity.size());
    const double grown = std::pow(1 + total, n_periods_per_year / (n - 1));
    // An overflow of the compounding reads as no figure.
    if (!std::isfinite(grown))
        return 0.0;
    return round_half_even((grown - 1) * 100, 2);
}

std::vector<std::pair<int, double>> _annual_max_drawdown(const std::vector<std::string>& equity_dates,
                                                         const std::vector<double>& equity)
{
    std::vector<std::pair<std::string, std::vector<double>>> years;
    const std::size_t n = std::min(equity_dates.size(), equity.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string year = equity_dates[i].substr(0, 4);
        auto it = std::find_if(years.begin(), years.end(), [&year](const auto& entry) { return entry.first == year; });
        if (it == years.end())
            it = years.insert(years.end(), {year, {}});
        it->second.push_back(equity[i]);
    }
    std::vector<std::pair<int, double>> out;
    for (const auto& [year, values] : years) {
        if (year.size() != 4 || decimal_digits(year) != year)
            throw std::invalid_argument("date without a year: " + year);
        double peak = values.front();
        double worst = 0.0;
        for (double e : values) {
            peak = std::max(peak, e);
            if (peak > 0) {
                const double drawdown = (peak - e) / peak * 100;
                if (drawdown > worst)
                    worst = drawdown;
            }
        }
        out.emplace_back(std::stoi(year), round_half_even(worst, 2));
    }
    return out;
}

double _sharpe_ratio(const std::vector<double>& equity, double periods_per_year)
{
    if (equity.size() < 3 || equity[0] == 0)
        return 0.0;
    std::vector<double> returns;
    for (std::size_t i = 1; i < equity.size(); ++i)
        if (equity[i - 1] != 0)
            returns.push_back(equity[i] / equity[i - 1] - 1.0);
    if (returns.size() < 2)
        return 0.0;
    const double count = static_cast<double>(returns.size());
    const double mean = neumaier_sum(returns) / count;
    NeumaierSum squares;
    for (double r : returns)
        squares.add((r - mean) * (r - mean));
    const double std_dev = std::sqrt(squares.total() / (count - 1));
    if (std_dev <= 1e-12)
        return 0.0;
    return round_half_even((mean - 0.0) / std_dev * std::sqrt(periods_per_year), 3);
}

} // namespace brindle::bt
