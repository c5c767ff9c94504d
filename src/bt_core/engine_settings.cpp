#include "bt_core/engine_settings.h"

#include <cctype>
#include <cstdlib>
#include <mutex>

#include "bt_core/download_token.h"

namespace brindle::bt {

namespace {

constexpr const char* kDefaultTickvaultHost = "203.0.113.10";
constexpr const char* kDefaultTickvaultUrl = "https://cloud.brindlecal.invalid/tickvault";
constexpr const char* kDefaultTokenUrl = "https://cloud.brindlecal.invalid/qx/token.php";

struct LoadedEngine {
    bool loaded = false;
    std::optional<EngineSettings> settings;
};

std::mutex g_engine_load_mutex;
LoadedEngine g_engine;

std::optional<std::string> process_env(const char* name)
{
    if (const char* value = std::getenv(name))
        return std::string(value);
    return std::nullopt;
}

int parse_port(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    std::size_t digits_from = begin;
    if (digits_from < end && (text[digits_from] == '+' || text[digits_from] == '-'))
        ++digits_from;
    bool ok = digits_from < end && end - digits_from <= 9;
    for (std::size_t i = digits_from; ok && i < end; ++i)
        ok = std::isdigit(static_cast<unsigned char>(text[i])) != 0;
    if (!ok)
        throw std::invalid_argument("TICKVAULT_PORT is not a whole number: '" + text + "'");
    return std::stoi(text.substr(begin, end - begin));
}

void load_from(const EnvReader& env)
{
    g_engine = LoadedEngine{};
    g_engine.loaded = true;
    try {
        g_engine.settings = read_engine_settings(env);
    } catch (const std::invalid_argument&) {
        return;
    }
    restore_token_at_load();
}

} // namespace

EngineSettings read_engine_settings(const EnvReader& env)
{
    EngineSettings settings;
    settings.host = env("TICKVAULT_HOST").value_or(kDefaultTickvaultHost);
    settings.port = parse_port(env("TICKVAULT_PORT").value_or("7899"));
    settings.url = env("TICKVAULT_URL").value_or(kDefaultTickvaultUrl);
    while (!settings.url.empty() && settings.url.back() == '/')
        settings.url.pop_back();
    settings.token_url = env("TICKVAULT_TOKEN_URL").value_or(kDefaultTokenUrl);
    return settings;
}

bool engine_present()
{
    std::lock_guard lock(g_engine_load_mutex);
    if (!g_engine.loaded)
        load_from(process_env);
    return g_engine.settings.has_value();
}

const EngineSettings& engine_settings()
{
    if (!engine_present())
        throw std::runtime_error("the backtest engine is not available");
    return *g_engine.settings;
}

bool reload_engine(const EnvReader& env)
{
    {
        std::lock_guard lock(g_engine_load_mutex);
        load_from(env);
    }
    return engine_present();
}

} // namespace brindle::bt
