#pragma once
// One libcurl easy handle per thread. The handle keeps its connection
// cache, DNS cache and TLS sessions between requests, so sequential
// requests of a thread reuse their keep-alive connections.
#include <cstdint>

#include <curl/curl.h>

namespace brindle {

class CurlHandle {
public:
    // The calling thread's handle, reset to its defaults but with its
    // connections kept. A handle used by another Opener (by its unique id)
    // before is replaced,
    // so that connections verified under one trust store never serve another.
    static CURL* for_thread(std::uint64_t owner);

    ~CurlHandle();

private:
    CURL* curl_ = nullptr;
    std::uint64_t owner_ = 0;
};

} // namespace brindle
