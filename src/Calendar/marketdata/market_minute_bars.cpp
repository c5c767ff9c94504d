#include "Calendar/marketdata/market_minute_bars.h"

#include <mutex>

#include <nlohmann/json.hpp>

namespace brindle {

namespace {

std::mutex g_minute_chain_mutex;
MinuteBarsChain g_minute_chain;

std::string minute_bars_digits(const std::string& text)
{
    std::string digits;
    for (char ch : text)
        if (ch >= '0' && ch <= '9')
            digits.push_back(ch);
    return digits;
}

} // namespace

void set_minute_bars_chain(MinuteBarsChain chain)
{
    std::lock_guard lock(g_minute_chain_mutex);
    g_minute_chain = std::move(chain);
}

std::vector<nlohmann::ordered_json> market_fetch_minute_bars(const std::string& code, const std::string& date_s,
                                                             const std::string& freq, const std::string& fq)
{
    const std::string d8 = minute_bars_digits(date_s).substr(0, 8);
    if (d8.size() < 8)
        return {};
    std::string code6 = minute_bars_digits(code);
    if (code6.size() < 6)
        return {};
    code6 = code6.substr(code6.size() - 6);

    MinuteBarsChain chain;
    {
        std::lock_guard lock(g_minute_chain_mutex);
        chain = g_minute_chain;
    }
    if (!chain)
        return {};
    std::vector<nlohmann::ordered_json> rows;
    try {
        rows = chain(code6, d8, d8, freq.empty() ? std::string("1m") : freq, fq);
    } catch (...) {
        return {};
    }
    std::vector<nlohmann::ordered_json> kept;
    for (auto& row : rows) {
        if (!row.is_object() || !row.contains("date"))
            continue;
        const auto& date = row["date"];
        const std::string ts = minute_bars_digits(date.is_string() ? date.get<std::string>() : date.dump());
        if (ts.size() >= 8 && ts.compare(0, 8, d8) == 0)
            kept.push_back(std::move(row));
    }
    return kept;
}

} // namespace brindle
