#pragma once
// Where the Tickvault stock-data server and its token endpoint are, read
// from the environment once when the engine is first used. A TICKVAULT_PORT
// that is no whole number makes the engine absent for the rest of the run;
// the program goes on without it.
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace brindle::bt {

struct EngineSettings {
    std::string host;      // TICKVAULT_HOST, unchanged
    int port = 7899;       // TICKVAULT_PORT, blanks around the digits allowed
    std::string url;       // TICKVAULT_URL without trailing "/"; empty: plain http to host:port
    std::string token_url; // TICKVAULT_TOKEN_URL, unchanged
};

using EnvReader = std::function<std::optional<std::string>(const char* name)>;

// Throws std::invalid_argument naming TICKVAULT_PORT when the port is no
// whole decimal number.
EngineSettings read_engine_settings(const EnvReader& env);

// Loads the engine on first call (settings, then the saved token) and tells
// whether it is there.
bool engine_present();
// The settings of the loaded engine; throws std::runtime_error when absent.
const EngineSettings& engine_settings();

// Loads the engine again from `env` (settings, then the saved token), for
// settings changed after the first load; returns engine_present().
bool reload_engine(const EnvReader& env);

} // namespace brindle::bt
