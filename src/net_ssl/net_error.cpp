#include "net_ssl/net_error.h"

namespace brindle {

namespace {
std::string status_text(const HttpResponse& response)
{
    std::string text = "HTTP Error " + std::to_string(response.status);
    if (!response.reason.empty())
        text += ": " + response.reason;
    return text;
}
} // namespace

HttpError::HttpError(HttpResponse response)
    : NetError(NetErrorKind::http_status, status_text(response)), response_(std::move(response))
{
}

} // namespace brindle
