#include "uiset/setting_values.h"

#include <cmath>
#include <stdexcept>

namespace brindle {

long long int_value(const Json& value, const char* key)
{
    if (auto n = loose_int(value))
        return *n;
    throw std::runtime_error(std::string("setting ") + key + " is not a whole number");
}

long long strict_int(const Json& value, const char* key)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
        return value.get<long long>();
    throw std::runtime_error(std::string("setting ") + key + ": an integer is required");
}

QString json_text(const Json& value)
{
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

bool is_bold_weight(const Json& value)
{
    return value.is_string() && value.get<std::string>() == "bold";
}

long long round_half_even(double v)
{
    return static_cast<long long>(std::nearbyint(v));
}

} // namespace brindle
