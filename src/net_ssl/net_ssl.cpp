#include "net_ssl/net_ssl.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "net_ssl/opener.h"
#include "net_ssl/system_trust_store.h"

namespace brindle {

namespace fs = std::filesystem;

namespace {

// Guards the one-time creation of both singletons; re-entrant because the
// opener is built on top of context() while the lock is held.
std::recursive_mutex g_lock;
std::atomic<TlsContext*> g_ctx{nullptr};
std::atomic<Opener*> g_opener{nullptr};

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

std::string env_text(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// The first command-line argument, as the program was started.
std::string launch_argument()
{
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    return first;
}

std::string executable_path()
{
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

// The binary image that holds this module's code.
std::string module_path()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&module_path), &info) && info.dli_fname)
        return info.dli_fname;
    return {};
}

bool is_file(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::string ssl_error_repr(const std::string& detail)
{
    std::string escaped;
    for (const char c : detail) {
        if (c == '\'' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return "SSLError('" + escaped + "')";
}

} // namespace

std::vector<std::string> _app_dirs_from(const std::vector<std::string>& paths)
{
    std::vector<fs::path> bases;
    for (const std::string& raw : paths) {
        if (raw.empty())
            continue;
        std::error_code ec;
        const fs::path absolute = fs::absolute(fs::path(raw), ec);
        if (ec)
            continue;
        const fs::path base = absolute.lexically_normal().parent_path();
        if (base.empty())
            continue;
        bool seen = false;
        for (const fs::path& b : bases)
            seen = seen || b == base;
        if (!seen)
            bases.push_back(base);
    }

    std::vector<std::string> dirs;
    auto add = [&dirs](const std::string& dir) {
        for (const std::string& d : dirs)
            if (d == dir)
                return;
        dirs.push_back(dir);
    };
    for (const fs::path& base : bases) {
        std::error_code ec;
        const fs::path data = base / "CData";
        if (fs::is_directory(data, ec))
            add(data.string());
    }
    for (const fs::path& base : bases)
        add(base.string());
    return dirs;
}

std::vector<std::string> _app_dirs()
{
    return _app_dirs_from({launch_argument(), executable_path(), module_path()});
}

std::string ca_bundle_in(const std::vector<std::string>& dirs)
{
    const std::string from_env = trimmed(env_text("BRINDLECAL_CA_BUNDLE"));
    if (!from_env.empty() && is_file(from_env))
        return from_env;

    for (const std::string& dir : dirs) {
        const fs::path candidate = fs::path(dir) / BUNDLE_NAME;
        std::error_code ec;
        if (!fs::is_regular_file(candidate, ec) || ec)
            continue;
        const auto size = fs::file_size(candidate, ec);
        if (!ec && size > 4096)
            return candidate.string();
    }
    return {};
}

std::string ca_bundle()
{
    return ca_bundle_in(_app_dirs());
}

std::unique_ptr<TlsContext> _build()
{
    auto ctx = std::make_unique<TlsContext>();
    TrustInfo& info = ctx->trust_info();

    bool bundle_in_use = false;
    const std::string bundle = ca_bundle();
    if (!bundle.empty()) {
        const std::string failure = ctx->load_ca_file(bundle);
        if (failure.empty()) {
            info.bundle = bundle;
            bundle_in_use = true;
        } else {
            info.error = "load_bundle: " + ssl_error_repr(failure);
        }
    }

    const char* system_flag = std::getenv("BRINDLECAL_CA_SYSTEM");
    const std::string load_system = system_flag ? system_flag : "1";
    if (!bundle_in_use || load_system != "0") {
        const std::string hashed = SystemTrustStore::hashed_dir();
        const std::string failure =
            hashed.empty() ? ctx->load_ca_file(SystemTrustStore::bundle_path()) : ctx->add_ca_dir(hashed);
        if (failure.empty())
            info.system = true;
        else
            info.error += " load_system: " + ssl_error_repr(failure);
    }
    return ctx;
}

const TlsContext& context()
{
    if (TlsContext* ready = g_ctx.load(std::memory_order_acquire))
        return *ready;
    std::lock_guard lock(g_lock);
    if (!g_ctx.load(std::memory_order_relaxed))
        g_ctx.store(_build().release(), std::memory_order_release);
    return *g_ctx.load(std::memory_order_relaxed);
}

const Opener& opener()
{
    if (Opener* ready = g_opener.load(std::memory_order_acquire))
        return *ready;
    std::lock_guard lock(g_lock);
    if (!g_opener.load(std::memory_order_relaxed))
        g_opener.store(new Opener(context()), std::memory_order_release);
    return *g_opener.load(std::memory_order_relaxed);
}

TlsDiag diag()
{
    return context().diag();
}

} // namespace brindle
