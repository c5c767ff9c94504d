#pragma once
// Performance figures of an equity series (one value per period, element 0
// the base): cumulative return, compound annual return, the largest
// drawdown of each calendar year and the annualised Sharpe ratio. Degenerate
// series give fixed neutral values, never an error.
#include <string>
#include <utility>
#include <vector>

namespace brindle::bt {

// Percent against element 0, 3 places; empty without a usable base.
std::vector<double> _cum_return(const std::vector<double>& equity);
// Percent, 2 places; -100.0 for a total loss, 0.0 when too short, zero-based
// or when the compounding overflows.
double _annualized(const std::vector<double>& equity, double n_periods_per_year);
// (year, drawdown percent to 2 places) per year in order of appearance; the
// peak restarts at each year's first value. Throws std::invalid_argument for
// a date that does not begin with a four-digit year.
std::vector<std::pair<int, double>> _annual_max_drawdown(const std::vector<std::string>& equity_dates,
                                                         const std::vector<double>& equity);
// Sample standard deviation, zero-previous periods skipped, 3 places.
double _sharpe_ratio(const std::vector<double>& equity, double periods_per_year = 252);

} // namespace brindle::bt
