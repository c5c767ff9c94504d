#include "net_ssl/system_trust_store.h"

#include <cctype>
#include <filesystem>
#include <mutex>

namespace brindle {

namespace {
std::mutex g_mutex;
std::string g_override;
constexpr const char* kDistributionBundle = "/etc/ssl/certs/ca-certificates.crt";

// OpenSSL's name for a root looked up by subject: 8 hex digits, a dot and a
// sequence number ("5ad8a5d6.0").
bool is_subject_hash_name(const std::string& name)
{
    if (name.size() < 10 || name[8] != '.')
        return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (i < 8 ? !std::isxdigit(c) : i > 8 && !std::isdigit(c))
            return false;
    }
    return true;
}
} // namespace

std::string SystemTrustStore::bundle_path()
{
    std::lock_guard lock(g_mutex);
    return g_override.empty() ? std::string(kDistributionBundle) : g_override;
}

std::string SystemTrustStore::hashed_dir()
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_override.empty())
            return {};
    }
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(kDistributionBundle).parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (is_subject_hash_name(it->path().filename().string()))
            return dir.string();
    return {};
}

void SystemTrustStore::set_path_override(const std::string& path)
{
    std::lock_guard lock(g_mutex);
    g_override = path;
}

} // namespace brindle
