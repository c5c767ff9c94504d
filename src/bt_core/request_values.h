#pragma once
// Reading the values of a backtest request. Numbers are finite decimals
// (numbers, or texts of one); a number that cannot be read ends the run with
// a Chinese message naming the field.
#include <stdexcept>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace brindle::bt {

// A request value that cannot be read; the message is Chinese and names the
// field (e.g. "回测参数无效：capital 不是有效数字").
class BacktestRequestError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// `fallback` when the key is absent or null; throws BacktestRequestError
// when the value is no finite number.
double request_number(const nlohmann::ordered_json& config, const char* key, double fallback);
// `fallback` when the key is absent or the value is no finite number.
double soft_request_number(const nlohmann::ordered_json& config, const char* key, double fallback);
// A text as it is, any other value in its JSON form; `fallback` when absent
// or null.
std::string request_text(const nlohmann::ordered_json& config, const char* key, const std::string& fallback = {});

} // namespace brindle::bt
