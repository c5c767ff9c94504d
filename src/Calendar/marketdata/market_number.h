#pragma once
// The number rules of the market replies: decimal texts are read whole
// (blanks around them allowed, nothing after them, no NaN or infinity),
// display texts carry two decimals rounded half to even on the exact
// binary value.
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace brindle {

class MarketNumber {
public:
    // A decimal number text ("12.5", " -3 ", "1e3", "+2"); nullopt otherwise.
    static std::optional<double> parse(const QString& text);
    static std::optional<double> parse(std::string_view text);
    // A JSON number as it is, a JSON text through parse(); "-", empty text,
    // null and every other value give nullopt.
    static std::optional<double> from_json(const nlohmann::ordered_json& value);
    // "%.2f": two decimals, a leading minus for negatives, no plus sign.
    static QString fixed2(double value);
    // An integer count as the services' callers give it: a number is cut
    // toward zero, a text must spell an integer; nullopt otherwise.
    static std::optional<long long> count(const nlohmann::ordered_json& value);
};

// The Parts' name for from_json.
std::optional<double> _market_num(const nlohmann::ordered_json& value);

} // namespace brindle
