#include "uiset/setting_values.h"

#include <cmath>
#include <stdexcept>

namespace brindle {

std::optional<long long> loose_int(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer())
        return value.get<long long>();
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 9.0e18)
            return std::nullopt;
        return static_cast<long long>(std::trunc(d));
    }
    if (value.is_string()) {
        const QString text = QString::fromStdString(value.get<std::string>()).trimmed();
        bool ok = false;
        const long long n = text.toLongLong(&ok, 10);
        if (ok)
            return n;
    }
    return std::nullopt;
}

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

QColor json_color(const Json& value)
{
    return value.is_string() ? QColor(json_text(value)) : QColor();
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
