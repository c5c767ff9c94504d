#include "net_ssl/curl_library.h"

#include <string>

#include "net_ssl/net_error.h"
#include "platform/lazy_library.h"

namespace brindle {

namespace curl_library_detail {

// The library's ABI name since libcurl 7.16; the headers' version numbers
// do not name it.
constexpr const char* kCurlLibrary = "libcurl.so.4";

struct LoadedCurl {
    CurlCalls calls;
    std::string error; // empty when every call is bound
};

LoadedCurl load_curl()
{
    LoadedCurl loaded;
    LazyLibrary library(kCurlLibrary);
    CurlCalls& c = loaded.calls;
    library.bind("curl_global_init", &c.global_init);
    library.bind("curl_easy_init", &c.easy_init);
    library.bind("curl_easy_reset", &c.easy_reset);
    library.bind("curl_easy_cleanup", &c.easy_cleanup);
    library.bind("curl_easy_setopt", &c.easy_setopt);
    library.bind("curl_easy_getinfo", &c.easy_getinfo);
    library.bind("curl_easy_perform", &c.easy_perform);
    library.bind("curl_easy_strerror", &c.easy_strerror);
    library.bind("curl_slist_append", &c.slist_append);
    library.bind("curl_slist_free_all", &c.slist_free_all);
    library.bind("curl_url", &c.url);
    library.bind("curl_url_set", &c.url_set);
    library.bind("curl_url_get", &c.url_get);
    library.bind("curl_url_cleanup", &c.url_cleanup);
    library.bind("curl_free", &c.free);
    loaded.error = library.error();
    return loaded;
}

} // namespace curl_library_detail

const CurlCalls& curl_calls()
{
    // Loaded once and kept: handles of every thread point into it.
    static const curl_library_detail::LoadedCurl loaded = curl_library_detail::load_curl();
    if (!loaded.error.empty())
        throw NetError(NetErrorKind::other, loaded.error);
    return loaded.calls;
}

} // namespace brindle
