#pragma once
// One portfolio strategy from the per-code results of an indicator run: the
// codes' equity curves merged over the union of their dates (a code carries
// its last value forward, and counts as its untouched starting cash before
// its first date), the trades gathered with the code in each, and the
// performance figures.
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "bt_core/indicator_trade.h"

namespace brindle::bt {

struct CodeEquity {
    std::string code;
    std::vector<std::string> dates;
    std::vector<double> equity;
    std::vector<IndicatorTrade> trades;
};

// `per_stock` is the list of per-code records kept whole in the result;
// `curves` are their equity curves in the same order; `share` is the
// starting cash each code was given.
nlohmann::ordered_json _finalize_strategy(const nlohmann::ordered_json& params, const nlohmann::ordered_json& per_stock,
                                          const std::vector<CodeEquity>& curves, double share);

// "YYYY-MM" of a date text.
std::string month_label(const std::string& date);

} // namespace brindle::bt
