#include "bt_core/request_values.h"

#include <nlohmann/json.hpp>

#include "bt_core/source_values.h"

namespace brindle::bt {

double request_number(const nlohmann::ordered_json& config, const char* key, double fallback)
{
    const auto it = config.find(key);
    if (it == config.end() || it->is_null())
        return fallback;
    const auto value = finite_number(*it);
    if (!value)
        throw BacktestRequestError(std::string("回测参数无效：") + key + " 不是有效数字");
    return *value;
}

double soft_request_number(const nlohmann::ordered_json& config, const char* key, double fallback)
{
    const auto it = config.find(key);
    if (it == config.end())
        return fallback;
    return finite_number(*it).value_or(fallback);
}

std::string request_text(const nlohmann::ordered_json& config, const char* key, const std::string& fallback)
{
    const auto it = config.find(key);
    if (it == config.end() || it->is_null())
        return fallback;
    return value_text(*it);
}

} // namespace brindle::bt
