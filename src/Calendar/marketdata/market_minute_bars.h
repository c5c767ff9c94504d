#pragma once
// One trading day's minute candles of one stock, as the backtest's bar maps
// ("date" begins with the day's YYYYMMDD). They come from the backtest
// engine's online K-line chain, which the program hands over when the
// engine is present; without it, or when nothing is found, the list is
// empty. Never synthetic or stale bars; never throws.
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace brindle {

// (code6, start, end, frequency, fq) -> bar maps; may throw.
using MinuteBarsChain = std::function<std::vector<nlohmann::ordered_json>(
    const std::string&, const std::string&, const std::string&, const std::string&, const std::string&)>;

// Called once the engine has loaded; an empty function marks it absent.
void set_minute_bars_chain(MinuteBarsChain chain);

// `code`: any text whose last six digits are the code; `date_s`: any text
// whose first eight digits are the day; an empty `freq` means "1m".
std::vector<nlohmann::ordered_json> market_fetch_minute_bars(const std::string& code, const std::string& date_s,
                                                             const std::string& freq = "1m",
                                                             const std::string& fq = "qfq");

} // namespace brindle
