#pragma once
// libcurl's entry points, bound on the first request. libcurl brings about
// twenty shared libraries with it (its TLS, HTTP/2, LDAP, SSH and Kerberos
// back ends): linked with the program they would be mapped and relocated
// before every start, while the first request is made after the window is up.
#include <curl/curl.h>

namespace brindle {

struct CurlCalls {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_reset) easy_reset = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_set) url_set = nullptr;
    decltype(&curl_url_get) url_get = nullptr;
    decltype(&curl_url_cleanup) url_cleanup = nullptr;
    decltype(&curl_free) free = nullptr;
};

// The process's libcurl, loaded once by whichever thread asks first; throws
// NetError (other) when the library or one of its entry points is missing.
const CurlCalls& curl_calls();

} // namespace brindle
