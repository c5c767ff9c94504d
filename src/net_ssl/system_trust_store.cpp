#include "net_ssl/system_trust_store.h"

#include <mutex>

namespace brindle {

namespace {
std::mutex g_mutex;
std::string g_override;
}  // namespace

std::string SystemTrustStore::bundle_path()
{
    std::lock_guard lock(g_mutex);
    return g_override.empty() ? std::string("/etc/ssl/certs/ca-certificates.crt") : g_override;
}

void SystemTrustStore::set_path_override(const std::string& path)
{
    std::lock_guard lock(g_mutex);
    g_override = path;
}

}  // namespace brindle
