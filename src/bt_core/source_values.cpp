#include "bt_core/source_values.h"

#include <cmath>
#include <cstdlib>
#include <ctime>

#include <nlohmann/json.hpp>

#include "bt_core/engine_clock.h"

namespace brindle::bt {

std::string value_text(const nlohmann::ordered_json& value)
{
    return value.is_string() ? value.get<std::string>() : value.dump();
}

std::optional<double> finite_number_text(const std::string& text)
{
    std::size_t begin = text.find_first_not_of(" \t\r\n\f\v");
    if (begin == std::string::npos)
        return std::nullopt;
    const std::size_t end = text.find_last_not_of(" \t\r\n\f\v") + 1;
    const std::string core = text.substr(begin, end - begin);
    char* stop = nullptr;
    const double value = std::strtod(core.c_str(), &stop);
    if (stop != core.c_str() + core.size() || !std::isfinite(value))
        return std::nullopt;
    // strtod also reads hexadecimal forms, which no service sends.
    if (core.find_first_of("xX") != std::string::npos)
        return std::nullopt;
    return value;
}

std::optional<double> finite_number(const nlohmann::ordered_json& value)
{
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (value.is_string())
        return finite_number_text(value.get<std::string>());
    return std::nullopt;
}

bool loosely_empty(const nlohmann::ordered_json& value)
{
    if (value.is_null())
        return true;
    if (value.is_boolean())
        return !value.get<bool>();
    if (value.is_number())
        return value.get<double>() == 0.0;
    if (value.is_string())
        return value.get<std::string>().empty();
    return value.empty();
}

std::string decimal_digits(const std::string& text)
{
    std::string digits;
    for (char ch : text)
        if (ch >= '0' && ch <= '9')
            digits.push_back(ch);
    return digits;
}

std::int64_t leading_day_int(const std::string& text)
{
    const std::string digits = decimal_digits(text).substr(0, 8);
    return digits.empty() ? 0 : std::stoll(digits);
}

std::int64_t _today_ymd_int()
{
    const std::time_t now = static_cast<std::time_t>(std::floor(wall_seconds()));
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000LL + (local.tm_mon + 1) * 100LL + local.tm_mday;
}

std::int64_t stamp_day(std::int64_t stamp)
{
    return stamp <= 99999999 ? stamp : stamp / 10000;
}

std::vector<std::string> split_commas(const std::string& record)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t cut = record.find(',', from);
        fields.push_back(record.substr(from, cut == std::string::npos ? std::string::npos : cut - from));
        if (cut == std::string::npos)
            break;
        from = cut + 1;
    }
    return fields;
}

} // namespace brindle::bt
