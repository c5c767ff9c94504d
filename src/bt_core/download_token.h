#pragma once
// The data-download token sent to the Tickvault server as "X-QX-Token".
//
// One token per process, held in memory and in ".qx_token" in the data
// folder (shared with the cloud module; mode 0600 from creation, written
// whole through a temporary file). It is restored when the engine loads,
// set by the cloud module's login through the token hooks, or exchanged
// for account and password at the token endpoint. Readers on any thread
// get a whole copy; the lock is never held during file or network work.
// Nothing here throws; the token never goes to a log.
#include <string>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "bt_core/keepalive_transport.h"

namespace brindle::bt {

std::string _qx_token_path();
// Writes {"token", "exp", "account"} on one line. `exp` is taken as a whole
// number (a number, a text of digits, or empty/null/false for 0); anything
// else, or a file that cannot be written, gives false.
bool _qx_token_save(const std::string& tok, const nlohmann::ordered_json& exp, const std::string& account);
// (token, account); both empty when the file is missing, unreadable, not
// an object, its "exp" no number, or expired (exp != 0 and exp <= now).
std::pair<std::string, std::string> _qx_token_load();

// Trims `tok`; a blank token clears it and deletes the file. Returns the
// token now current.
std::string set_tickvault_token(const std::string& tok, const nlohmann::ordered_json& exp,
                                const std::string& account = {});
std::string get_tickvault_token();
// {"X-QX-Token": token}, or nothing without a token.
HeaderList _tickvault_auth_headers();

// Exchanges account and password at TICKVAULT_TOKEN_URL. Outcomes:
// (true, "ok"); (false, "no_credentials") without a request; (false,
// "insecure_url") without a request when the endpoint is neither https nor
// http on the loopback host, so credentials never travel in the clear;
// (false, the reply's "error"); (false, "http_<status>"); (false,
// "empty_token"); (false, the failure's text).
std::pair<bool, std::string> fetch_tickvault_token(const std::string& account, const std::string& password,
                                                   double timeout = 8.0);

// Called once when the engine loads.
void restore_token_at_load();

} // namespace brindle::bt
