#pragma once
// Name lookups a stopping caller can walk away from. The system resolver
// cannot be interrupted, and a name that fails slowly holds its thread for
// seconds; so the lookup runs on a detached helper thread that owns its
// own state, and the caller waits for it only while its stop test stays
// false and its time lasts. A helper left behind finishes on its own.
//
// Successful answers are kept for a minute, like libcurl's own cache.
#include <functional>
#include <string>
#include <vector>

namespace brindle {

// The numeric addresses of `host` for a TCP connection to `port` (IPv4
// only when `ipv4_only`), or empty with `error` set. Blocking.
using HostLookup =
    std::function<std::vector<std::string>(const std::string& host, int port, bool ipv4_only, std::string& error)>;

// Replaces the system lookup (tests); an empty function restores it. The
// kept answers are dropped either way.
void set_host_lookup(HostLookup lookup);

// Throws NetError: aborted soon after `should_stop` turns true, timeout
// after `timeout` seconds (0 or less: no limit), connect when the name is
// not found ("Could not resolve host: ...").
std::vector<std::string> lookup_host_abandonable(const std::string& host, int port, bool ipv4_only, double timeout,
                                                 const std::function<bool()>& should_stop);

// A numeric IPv4 or IPv6 address (brackets allowed), which needs no lookup.
bool is_numeric_host(const std::string& host);

} // namespace brindle
