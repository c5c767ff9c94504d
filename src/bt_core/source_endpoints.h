#pragma once
// Addresses of the public K-line services the online sources ask. They are
// settings: tests point them at local servers on 127.0.0.1.
#include <array>
#include <string>

namespace brindle::bt {

struct SourceEndpoints {
    // Day/week/month K-lines: the web variant first, then the host itself.
    std::array<std::string, 2> tencent_kline_prefixes;
    // Minute K-lines: the host first, then the web variant.
    std::array<std::string, 2> tencent_mkline_prefixes;
    std::string tencent_referer;
    std::string ths_line_prefix; // plain http, ends in "/v6/line/"
    std::string ths_referer;
    std::string eastmoney_host; // bare host name
    int eastmoney_port = 443;   // the IPv4-only request's port
    std::string eastmoney_referer;

    static SourceEndpoints defaults();
};

// A copy of the endpoints in use.
SourceEndpoints source_endpoints();
void set_source_endpoints(const SourceEndpoints& endpoints);

} // namespace brindle::bt
