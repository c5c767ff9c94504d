#include "bt_core/grid_rules.h"

#include <algorithm>
#include <cmath>

#include "bt_core/exact_numbers.h"
#include "bt_core/stock_codes.h"

namespace brindle::bt {

namespace {

constexpr double kSweepTolerance = 1e-9;
constexpr int kMaxGridLevels = 399;

std::vector<double> accumulated_sweep(double lo, double hi, double step)
{
    std::vector<double> values;
    for (double v = lo; v <= hi + kSweepTolerance; v += step)
        values.push_back(round_half_even(v, 4));
    if (!values.empty() && std::fabs(values.back() - hi) > kSweepTolerance)
        values.push_back(round_half_even(hi, 4));
    return values;
}

} // namespace

void grid_levels_into(double lp, double extreme, double step, bool up, std::vector<double>& out)
{
    out.clear();
    if (step <= 0 || lp <= 0)
        return;
    double current = lp;
    for (int i = 0; i < kMaxGridLevels; ++i) {
        const double next = up ? current * (1 + step) : current * (1 - step);
        if (up ? next > extreme : next < extreme)
            break;
        out.push_back(next);
        current = next;
    }
}

GridLevels _grid_count_levels(double lp, double extreme, double step, bool up, const std::string&)
{
    GridLevels levels;
    grid_levels_into(lp, extreme, step, up, levels.prices);
    levels.count = static_cast<int>(levels.prices.size());
    return levels;
}

std::vector<double> _grid_sweep(double lo, double hi, double step)
{
    if (step <= 0)
        return lo <= hi ? std::vector<double>{lo} : std::vector<double>{};
    return accumulated_sweep(lo, hi, step);
}

std::vector<double> _pct_range(double lo, double hi, double step)
{
    if (hi < lo)
        std::swap(lo, hi);
    if (step <= 0) {
        if (std::fabs(hi - lo) <= kSweepTolerance)
            return {round_half_even(lo, 4)};
        return {round_half_even(lo, 4), round_half_even(hi, 4)};
    }
    return accumulated_sweep(lo, hi, step);
}

double _grid_sell(double buy_grid, const std::string& mode)
{
    if (mode != "等价模式")
        return buy_grid;
    const double b = buy_grid / 100;
    if (b <= 0 || b >= 1)
        return buy_grid;
    return round_half_even(buy_grid / (1 - b), 4);
}

int board_lot(const std::optional<std::string>& code)
{
    const std::string c = _norm_code(code);
    return c.rfind("688", 0) == 0 || c.rfind("689", 0) == 0 ? 200 : 100;
}

long long _round_lot(double shares, const std::optional<std::string>& code, const std::string& mode)
{
    const int lot = std::max(1, board_lot(code));
    if (!(shares > 0))
        return 0;
    const double lots = shares / lot;
    const double whole = mode == "round" ? round_half_even_whole(lots) : std::floor(lots);
    return static_cast<long long>(whole) * lot;
}

} // namespace brindle::bt
