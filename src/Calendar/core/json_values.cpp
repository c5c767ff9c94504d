#include "Calendar/core/json_values.h"

#include <cmath>
#include <limits>

namespace brindle {

std::optional<long long> json_whole_number(const Json& value)
{
    if (!value.is_number_integer())
        return std::nullopt;
    return value.get<long long>();
}

std::optional<long long> loose_int(const Json& value)
{
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_unsigned()) {
        const auto n = value.get<unsigned long long>();
        if (n > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
            return std::nullopt;
        return static_cast<long long>(n);
    }
    if (value.is_number_integer())
        return value.get<long long>();
    if (value.is_number_float()) {
        // 2^63: the first magnitude a long long cannot hold.
        constexpr double kLimit = 9223372036854775808.0;
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d) || d >= kLimit || d < -kLimit)
            return std::nullopt;
        return static_cast<long long>(d);
    }
    if (value.is_string()) {
        bool ok = false;
        const long long n = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok, 10);
        if (ok)
            return n;
    }
    return std::nullopt;
}

bool json_truthy(const Json& value)
{
    if (value.is_null())
        return false;
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0.0;
    if (value.is_string())
        return !value.get_ref<const std::string&>().empty();
    return !value.empty();
}

QString json_display_text(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(dump_json(value, JsonFormat::compact()));
}

std::optional<QString> json_member_text(const Json& record, const char* key)
{
    if (!record.is_object())
        return std::nullopt;
    const auto it = record.find(key);
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

int json_int_or(const Json& value, int fallback)
{
    if (value.is_boolean())
        return fallback;
    const std::optional<long long> n = loose_int(value);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return fallback;
    return int(*n);
}

} // namespace brindle
