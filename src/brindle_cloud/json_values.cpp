#include "brindle_cloud/json_values.h"

#include "Calendar/core/json_values.h"
#include "cloud_api/cloud_action_reply.h"

#include <stdexcept>

namespace brindle::cloud {

std::optional<long long> json_to_int(const Json& value)
{
    if (!json_truthy(value))
        return 0;
    return loose_int(value);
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
