#include "net_ssl/host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>

#include "net_ssl/net_error.h"

namespace brindle {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kKeptFor = std::chrono::seconds(60);
constexpr auto kStopPoll = std::chrono::milliseconds(20);

std::vector<std::string> system_lookup(const std::string& host, int port, bool ipv4_only, std::string& error)
{
    addrinfo hints{};
    hints.ai_family = ipv4_only ? AF_INET : AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found); rc != 0) {
        error = gai_strerror(rc);
        return {};
    }
    std::vector<std::string> addresses;
    for (const addrinfo* ai = found; ai; ai = ai->ai_next) {
        char text[INET6_ADDRSTRLEN] = {0};
        const void* where = ai->ai_family == AF_INET
            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(ai->ai_addr)->sin_addr)
            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(ai->ai_addr)->sin6_addr);
        if ((ai->ai_family == AF_INET || ai->ai_family == AF_INET6)
            && inet_ntop(ai->ai_family, where, text, sizeof text)) {
            const std::string address = ai->ai_family == AF_INET6 ? "[" + std::string(text) + "]" : text;
            if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
                addresses.push_back(address);
        }
    }
    freeaddrinfo(found);
    if (addresses.empty())
        error = "no address";
    return addresses;
}

// What a helper thread hands back; shared with the helper, which may
// outlive the caller that gave up on it.
struct Pending {
    std::mutex mutex;
    std::condition_variable finished_cv;
    bool finished = false;
    std::vector<std::string> addresses;
    std::string error;
};

using Key = std::tuple<std::string, int, bool>;

struct Book {
    std::mutex mutex;
    HostLookup lookup; // empty: the system's
    std::map<Key, std::pair<Clock::time_point, std::vector<std::string>>> kept;
};

Book& book()
{
    static Book* the_book = new Book; // helpers may still use it at exit
    return *the_book;
}

} // namespace

void set_host_lookup(HostLookup lookup)
{
    Book& b = book();
    std::lock_guard g(b.mutex);
    b.lookup = std::move(lookup);
    b.kept.clear();
}

bool is_numeric_host(const std::string& host)
{
    std::string bare = host;
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']')
        bare = bare.substr(1, bare.size() - 2);
    unsigned char buffer[sizeof(in6_addr)];
    return inet_pton(AF_INET, bare.c_str(), buffer) == 1 || inet_pton(AF_INET6, bare.c_str(), buffer) == 1;
}

std::vector<std::string> lookup_host_abandonable(const std::string& host, int port, bool ipv4_only, double timeout,
                                                 const std::function<bool()>& should_stop)
{
    Book& b = book();
    const Key key{host, port, ipv4_only};
    HostLookup lookup;
    {
        std::lock_guard g(b.mutex);
        if (const auto hit = b.kept.find(key); hit != b.kept.end()) {
            if (Clock::now() - hit->second.first < kKeptFor)
                return hit->second.second;
            b.kept.erase(hit);
        }
        lookup = b.lookup ? b.lookup : HostLookup(system_lookup);
    }

    auto pending = std::make_shared<Pending>();
    std::thread([pending, lookup, host, port, ipv4_only] {
        std::string error;
        std::vector<std::string> addresses;
        try {
            addresses = lookup(host, port, ipv4_only, error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        std::lock_guard g(pending->mutex);
        pending->addresses = std::move(addresses);
        pending->error = std::move(error);
        pending->finished = true;
        pending->finished_cv.notify_all();
    }).detach();

    const auto deadline = Clock::now()
        + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout > 0 ? timeout : 0));
    while (true) {
        {
            std::unique_lock lock(pending->mutex);
            if (pending->finished_cv.wait_for(lock, kStopPoll, [&pending] { return pending->finished; }))
                break;
        }
        if (should_stop && should_stop())
            throw NetError(NetErrorKind::aborted, "request aborted");
        if (timeout > 0 && Clock::now() >= deadline)
            throw NetError(NetErrorKind::timeout, "Resolving timed out: " + host,
                           static_cast<int>(CURLE_OPERATION_TIMEDOUT));
    }
    std::vector<std::string> addresses;
    std::string error;
    {
        std::lock_guard lock(pending->mutex);
        addresses = pending->addresses;
        error = pending->error;
    }
    if (addresses.empty())
        throw NetError(NetErrorKind::connect, "Could not resolve host: " + host + " (" + error + ")",
                       static_cast<int>(CURLE_COULDNT_RESOLVE_HOST));
    std::lock_guard g(b.mutex);
    b.kept[key] = {Clock::now(), addresses};
    return addresses;
}

} // namespace brindle
