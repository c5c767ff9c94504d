#pragma once
// The reply of one cloud action: a JSON object whose truthy "ok" means
// success and whose "data" is the result; anything else is a failure whose
// code is the truthy "error" member, else "unknown"; a body that is not JSON at
// all is a bad response. The HTTP status decides nothing.
#include "Calendar/core/json_io.h"
#include "Calendar/core/json_values.h" // json_truthy, for the callers that read replies

#include <string>

namespace brindle {

struct CloudActionReply {
    int status = 0;
    std::string text; // the body, decoded as UTF-8 with invalid bytes replaced

    // The "data" member (null when missing); throws CloudError on failure.
    Json data() const;
};

} // namespace brindle
