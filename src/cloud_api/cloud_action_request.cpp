#include "cloud_api/cloud_action_request.h"

#include <stdexcept>

namespace brindle {

std::string CloudActionRequest::body() const
{
    if (!params.is_object() && !params.is_null())
        throw std::invalid_argument("cloud action parameters must be named");
    Json payload = params.is_object() ? params : Json::object();
    payload["a"] = action;
    return dump_json(payload, JsonFormat::compact(false));
}

} // namespace brindle
