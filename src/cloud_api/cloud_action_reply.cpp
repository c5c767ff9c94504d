#include "cloud_api/cloud_action_reply.h"

#include "Calendar/core/json_depth.h"
#include "cloud_api/cloud_error.h"

namespace brindle {

namespace {

// Present and not false, null, zero, an empty text, array or object.
bool reply_truthy(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return false;
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return value.get<long long>() != 0;
    case Json::value_t::number_unsigned:
        return value.get<unsigned long long>() != 0;
    case Json::value_t::number_float:
        return value.get<double>() != 0.0;
    case Json::value_t::string:
        return !value.get_ref<const std::string&>().empty();
    default:
        return !value.empty();
    }
}

// The code as text, the way the service's own values would print.
std::string code_text(const Json& value)
{
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_boolean())
        return value.get<bool>() ? "True" : "False";
    return dump_json(value, JsonFormat::compact(false));
}

} // namespace

Json CloudActionReply::data() const
{
    if (json_nesting_too_deep(text))
        throw CloudError("bad_response", "服务端返回的数据嵌套过深（超过 " + std::to_string(kMaxJsonDepth) + " 层）",
                         status);
    const auto parsed = parse_json_bytes(text);
    if (!parsed)
        throw CloudError("bad_response", "服务端返回异常（HTTP " + std::to_string(status) + "）", status);
    if (parsed->is_object()) {
        const auto ok = parsed->find("ok");
        if (ok != parsed->end() && reply_truthy(*ok)) {
            const auto data = parsed->find("data");
            return data == parsed->end() ? Json() : *data;
        }
        const auto error = parsed->find("error");
        if (error != parsed->end() && reply_truthy(*error))
            throw CloudError(code_text(*error), std::nullopt, status);
    }
    throw CloudError("unknown", std::nullopt, status);
}

} // namespace brindle
