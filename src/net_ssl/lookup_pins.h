#pragma once
// The addresses a stoppable request connects to, looked up beforehand by
// the abandonable lookup and handed to libcurl as fixed entries, so that
// libcurl itself never waits in the system resolver for it. Entries pinned
// for an earlier request of the thread are taken out again first: the
// thread's handle would otherwise keep them for good.
#include <curl/curl.h>

#include <functional>

#include "net_ssl/http_types.h"

namespace brindle {

// The entry list for CURLOPT_RESOLVE (null when there is nothing to set);
// the caller frees it. Requests through a proxy from the environment, to
// a numeric address, or without a stop test pin nothing. Throws NetError
// as lookup_host_abandonable does.
curl_slist* lookup_pins(const HttpRequest& request, const std::function<bool()>* stop_asked);

} // namespace brindle
