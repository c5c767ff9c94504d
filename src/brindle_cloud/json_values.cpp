#include "brindle_cloud/json_values.h"

#include "cloud_api/cloud_action_reply.h"

#include <climits>
#include <cmath>
#include <stdexcept>

namespace brindle::cloud {

std::optional<long long> json_to_int(const Json& value)
{
    if (!json_truthy(value))
        return 0;
    if (value.is_boolean())
        return 1;
    if (value.is_number_integer())
        return value.get<long long>();
    if (value.is_number_unsigned()) {
        const auto n = value.get<unsigned long long>();
        if (n > static_cast<unsigned long long>(LLONG_MAX))
            return std::nullopt;
        return static_cast<long long>(n);
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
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

long long json_to_int_or_throw(const Json& value)
{
    if (const auto n = json_to_int(value))
        return *n;
    throw std::runtime_error("无法转换为整数：" + dump_json(value, JsonFormat::compact(false)));
}

Json member_or_null(const Json& object, const char* key)
{
    if (!object.is_object())
        return Json();
    const auto it = object.find(key);
    return it == object.end() ? Json() : *it;
}

Json object_or_empty(const Json& value)
{
    return json_truthy(value) ? value : Json::object();
}

QString trimmed_text(const Json& object, const char* key)
{
    const Json value = member_or_null(object, key);
    return value.is_string() ? QString::fromStdString(value.get<std::string>()).trimmed() : QString();
}

} // namespace brindle::cloud
