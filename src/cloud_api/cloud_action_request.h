#pragma once
// The body of one cloud action: the parameters as members in the caller's
// order, then "a" with the action name (a parameter named "a" is replaced),
// written as JSON with ", " and ": " and non-ASCII text kept as UTF-8.
#include "Calendar/core/json_io.h"

#include <string>

namespace brindle {

struct CloudActionRequest {
    std::string action;
    Json params = Json::object();

    // Throws nlohmann::json::exception when a value has no JSON form.
    std::string body() const;
};

} // namespace brindle
