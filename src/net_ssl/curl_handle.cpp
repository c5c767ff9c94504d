#include "net_ssl/curl_handle.h"

#include <csignal>
#include <mutex>

#include "net_ssl/curl_library.h"
#include "net_ssl/net_error.h"

namespace brindle {

namespace {
std::once_flag g_curl_init;
} // namespace

CurlHandle::~CurlHandle()
{
    if (curl_)
        curl_calls().easy_cleanup(curl_);
}

CURL* CurlHandle::for_thread(std::uint64_t owner)
{
    const CurlCalls& api = curl_calls();
    std::call_once(g_curl_init, [&api] {
        // A peer that closes while a TLS record is written must give an
        // error, not kill the process.
        std::signal(SIGPIPE, SIG_IGN);
        api.global_init(CURL_GLOBAL_DEFAULT);
    });
    thread_local CurlHandle handle;
    if (handle.curl_ && handle.owner_ != owner) {
        api.easy_cleanup(handle.curl_);
        handle.curl_ = nullptr;
    }
    if (!handle.curl_) {
        handle.curl_ = api.easy_init();
        if (!handle.curl_)
            throw NetError(NetErrorKind::other, "cannot create an HTTP handle");
        handle.owner_ = owner;
    } else {
        api.easy_reset(handle.curl_);
    }
    return handle.curl_;
}

} // namespace brindle
