#include "net_ssl/curl_library.h"

#include <dlfcn.h>

#include <string>

#include "net_ssl/net_error.h"

namespace brindle {

namespace curl_library_detail {

// The library's ABI name since libcurl 7.16; the headers' version numbers
// do not name it.
constexpr const char* kCurlLibrary = "libcurl.so.4";

template <class Fn>
bool bind_curl_call(void* library, const char* name, Fn* slot)
{
    *slot = reinterpret_cast<Fn>(::dlsym(library, name));
    return *slot != nullptr;
}

struct LoadedCurl {
    CurlCalls calls;
    std::string error;  // empty when every call is bound
};

LoadedCurl load_curl()
{
    LoadedCurl loaded;
    void* library = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        loaded.error.assign("cannot load ").append(kCurlLibrary);
        if (why)
            loaded.error.append(": ").append(why);
        return loaded;
    }
    CurlCalls& c = loaded.calls;
    const bool complete = bind_curl_call(library, "curl_global_init", &c.global_init)
        && bind_curl_call(library, "curl_easy_init", &c.easy_init)
        && bind_curl_call(library, "curl_easy_reset", &c.easy_reset)
        && bind_curl_call(library, "curl_easy_cleanup", &c.easy_cleanup)
        && bind_curl_call(library, "curl_easy_setopt", &c.easy_setopt)
        && bind_curl_call(library, "curl_easy_getinfo", &c.easy_getinfo)
        && bind_curl_call(library, "curl_easy_perform", &c.easy_perform)
        && bind_curl_call(library, "curl_easy_strerror", &c.easy_strerror)
        && bind_curl_call(library, "curl_slist_append", &c.slist_append)
        && bind_curl_call(library, "curl_slist_free_all", &c.slist_free_all)
        && bind_curl_call(library, "curl_url", &c.url)
        && bind_curl_call(library, "curl_url_set", &c.url_set)
        && bind_curl_call(library, "curl_url_get", &c.url_get)
        && bind_curl_call(library, "curl_url_cleanup", &c.url_cleanup)
        && bind_curl_call(library, "curl_free", &c.free);
    if (!complete)
        loaded.error.assign(kCurlLibrary).append(" lacks an entry point this program needs");
    return loaded;
}

}  // namespace curl_library_detail

const CurlCalls& curl_calls()
{
    // Loaded once and kept: handles of every thread point into it.
    static const curl_library_detail::LoadedCurl loaded = curl_library_detail::load_curl();
    if (!loaded.error.empty())
        throw NetError(NetErrorKind::other, loaded.error);
    return loaded.calls;
}

}  // namespace brindle
