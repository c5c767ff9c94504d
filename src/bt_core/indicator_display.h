#pragma once
// The curves the K-line view of one code draws for an indicator run: price
// curves over the candles, oscillator curves below, the MACD histogram and
// reference lines, with a legend naming the periods actually used (N1, N2
// and fixed fallbacks decide them; the run's templates do not).
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "bt_core/series_primitives.h"

namespace brindle::bt {

struct DisplayCurve {
    std::string name;
    Series values;
    std::string color;
};

struct ReferenceLine {
    double value = 0.0;
    std::string color;
    std::string label;
};

struct IndicatorDisplaySeries {
    std::string label;
    std::vector<DisplayCurve> overlay;
    std::vector<DisplayCurve> sub;
    Series hist;
    std::vector<ReferenceLine> refs;
};

// nullopt for no closes. N1, N2 and L that are no number (nullopt) take 5,
// 20 and 30.0. Throws std::invalid_argument for a non-finite N1 or N2.
std::optional<IndicatorDisplaySeries> indicator_display_series(const std::string& indicator, const Series& close,
                                                               const Series& high, const Series& low,
                                                               std::optional<double> n1 = 5.0,
                                                               std::optional<double> n2 = 20.0,
                                                               std::optional<double> level = 30.0);

// The record form: {"label", "overlay", "sub", "hist", "refs"}.
nlohmann::ordered_json display_to_json(const IndicatorDisplaySeries& display);

} // namespace brindle::bt
