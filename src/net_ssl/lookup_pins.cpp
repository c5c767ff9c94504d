#include "net_ssl/lookup_pins.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "net_ssl/curl_library.h"
#include "net_ssl/host_lookup.h"

namespace brindle {

namespace {

// "host:port" entries this thread's handle holds.
thread_local std::set<std::string> t_pinned;

bool proxy_in_environment()
{
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        if (const char* value = std::getenv(name); value && *value)
            return true;
    return false;
}

// Host and port of an http(s) URL; an empty host when it cannot be read.
std::pair<std::string, std::string> host_and_port(const std::string& url)
{
    const CurlCalls& api = curl_calls();
    std::unique_ptr<CURLU, decltype(api.url_cleanup)> parsed(api.url(), api.url_cleanup);
    if (!parsed || api.url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return {};
    char* host = nullptr;
    char* port = nullptr;
    std::pair<std::string, std::string> parts;
    if (api.url_get(parsed.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK && host
        && api.url_get(parsed.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK && port)
        parts = {host, port};
    api.free(host);
    api.free(port);
    return parts;
}

} // namespace

curl_slist* lookup_pins(const HttpRequest& request, const std::function<bool()>* stop_asked)
{
    std::vector<std::string> entries;
    for (const std::string& pinned : t_pinned)
        entries.push_back("-" + pinned);
    std::optional<std::string> pinned_now;
    if (stop_asked && !proxy_in_environment()) {
        const auto [host, port] = host_and_port(request.url);
        if (!host.empty() && !is_numeric_host(host)) {
            const std::vector<std::string> addresses =
                lookup_host_abandonable(host, std::stoi(port), request.ipv4_only, request.timeout, *stop_asked);
            std::string entry = host + ":" + port + ":";
            for (std::size_t i = 0; i < addresses.size(); ++i)
                entry += (i ? "," : "") + addresses[i];
            entries.push_back(entry);
            pinned_now = host + ":" + port;
        }
    }
    // Only now: a failed lookup leaves the earlier entries to be taken out.
    t_pinned.clear();
    if (pinned_now)
        t_pinned.insert(*pinned_now);
    const CurlCalls& api = curl_calls();
    curl_slist* list = nullptr;
    for (const std::string& entry : entries)
        list = api.slist_append(list, entry.c_str());
    return list;
}

} // namespace brindle
