#pragma once
// Client of the cloud action protocol: one HTTPS endpoint that takes named
// actions as JSON objects (POST) and answers each with a JSON object. Blocking;
// safe from any thread; every exchange opens and closes its own connection.
#include "Calendar/core/json_io.h"
#include "cloud_api/cloud_action_reply.h"
#include "cloud_api/cloud_action_request.h"
#include "cloud_api/cloud_error.h"

#include <cstddef>
#include <functional>
#include <string>

namespace brindle::cloud_api {

// BRINDLECAL_CLOUD_API when set (an empty value counts as set), else the
// built-in endpoint; read once.
std::string cloud_api_url();
// Aims the client at another endpoint; empty goes back to the setting.
void set_cloud_api_url(const std::string& url);

using TokenGetter = std::function<QString()>;
void set_token_getter(TokenGetter getter);
// The registered getter's token; empty when none, empty, or when it fails.
std::string _token();

// Actions whose repetition would do a thing twice. A failure that may have
// come after the request was sent is not retried for them.
bool is_repeatable(const std::string& action);

// One exchange with the endpoint. Throws CloudError "insecure_endpoint"
// before sending anything when the endpoint is plain HTTP on another machine.
// A reply longer than `max_reply_bytes` fails as a NetError(too_large).
CloudActionReply _post(const std::string& body, double timeout, const std::string& token,
                       std::size_t max_reply_bytes = std::size_t(1) << 20);

// The longest payload_b64 an upload may store: the most that "sync_get"
// takes back. An upload past it is refused before anything is sent, since
// the program could never download that copy again.
inline constexpr std::size_t SYNC_PAYLOAD_MAX_BYTES = std::size_t(32) << 20;
// The longest reply of "sync_get": the payload and the JSON around it, with
// room for further members the service may send.
inline constexpr std::size_t SYNC_GET_REPLY_MAX_BYTES = SYNC_PAYLOAD_MAX_BYTES + (std::size_t(64) << 10);

// Sends one action and returns the reply's "data" (null when missing).
// Throws CloudError for every failure of the exchange or the reply.
Json call(const std::string& action, const Json& params = Json::object(), double timeout = 20.0);

// True when "ping" succeeds; never throws.
bool available(double timeout = 6.0);

} // namespace brindle::cloud_api
