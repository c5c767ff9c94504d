#pragma once
// The small rules of the grid backtest: grid levels crossed by a bar, the
// width and ratio sweeps of a request, the sell spacing of a buy spacing,
// and board lots. Pure functions; percentages are plain numbers (2 = 2 %).
#include <optional>
#include <string>
#include <vector>

namespace brindle::bt {

struct GridLevels {
    int count = 0;
    std::vector<double> prices; // in the order reached from the reference
};

// Levels from `lp` toward `extreme`, each the previous one times
// (1 +/- step); a level equal to `extreme` counts; at most 399. `mode` has
// no effect (the sell width already carries it).
GridLevels _grid_count_levels(double lp, double extreme, double step, bool up, const std::string& mode = {});
// The same levels written into `out` (cleared first), for the simulation's
// inner loop, which reuses one buffer.
void grid_levels_into(double lp, double extreme, double step, bool up, std::vector<double>& out);

// Buy widths from lo to hi by step, 4 places, hi always included; empty
// when lo > hi; [lo] for a step <= 0 with lo <= hi.
std::vector<double> _grid_sweep(double lo, double hi, double step);
// Trade ratios: as _grid_sweep with the bounds put in order; a step <= 0
// gives both ends.
std::vector<double> _pct_range(double lo, double hi, double step);
// In "等价模式" the rise that brings a buy back to its level:
// b / (1 - b/100), 4 places; otherwise the buy spacing unchanged.
double _grid_sell(double buy_grid, const std::string& mode = "等比模式");

// 200 for STAR-market codes (688, 689), else 100.
int board_lot(const std::optional<std::string>& code);
// Whole lots: "round" ties to the even number of lots, any other mode
// floors; 0 for shares <= 0.
long long _round_lot(double shares, const std::optional<std::string>& code, const std::string& mode = "round");

} // namespace brindle::bt
