#pragma once
// One price bar of the backtest, the unit every source returns. Only `date`
// and `close` are on every bar; the rest is absent where the producer did
// not set it. `date` holds the digits of the bar's time: YYYYMMDD for day,
// week and month bars, YYYYMMDDHHMM for online minute bars, YYYYMMDDHHMMSS
// for minute bars of the Tickvault server; its first 8 digits are the day.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace brindle::bt {

struct BarRecord {
    std::optional<std::string> code;
    std::int64_t date = 0;
    std::optional<double> open;
    std::optional<double> high;
    std::optional<double> low;
    double close = 0.0;
    std::optional<double> volume;
    bool volume_is_integer = true;  // written as an integer when true
    std::optional<double> amount;
    std::optional<double> pct_chg;
    std::optional<double> pre_close;
    // Synthetic bars only.
    std::optional<double> turnover;
    std::optional<double> pb;
    std::optional<double> pe_ttm;

    bool operator==(const BarRecord&) const = default;
};

using BarList = std::vector<BarRecord>;

// The bar as a map with its keys in the order of the record above; absent
// fields are left out.
using SharedBars = std::shared_ptr<const BarList>;

nlohmann::ordered_json bar_to_json(const BarRecord& bar);

// A bar of an online source: prices to 3 places, amount = v * c (as passed)
// to 2 places, volume truncated, pct_chg against a previous close that is
// given and not zero (else 0.0, and pre_close is the rounded open).
BarRecord _mk_bar(const std::string& code, std::int64_t date, double o, double h, double l, double c,
                  double v, std::optional<double> prev_close);

}  // namespace brindle::bt
