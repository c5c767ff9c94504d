#pragma once
// The access token that authorises cloud requests and the backtest engine's
// downloads. With hooks registered the engine holds it; otherwise the module
// keeps it in memory and in .qx_token (mode 0600, created so from the start).
#include "Calendar/core/json_io.h"

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace brindle::cloud {

struct DownloadTokenHooks {
    std::function<bool(const QString& account, const QString& password, double timeout)> fetch;
    std::function<void()> clear;
    std::function<QString()> get;
    std::function<void(const QString& token, long long exp)> set;
};

// Each hook that is given replaces the stored one; an empty one leaves it.
void register_download_token_hooks(const DownloadTokenHooks& hooks);
DownloadTokenHooks _qx_token_hooks();
// Drops the registered hooks and the memory token; the token file stays.
void forget_token_state();

// Hook "get", else the memory token, else the unexpired token file.
QString _qx_token_get();
QString _cloud_token_memory();
// (token, exp); (empty, 0) when the file is missing, unreadable or expired.
std::pair<QString, long long> _cloud_token_load();
// Never fails.
void _cloud_token_save(const QString& tok, long long exp = 0);
// Takes over the token of a login reply; throws when its "exp" is no number.
bool _adopt_cloud_token(const Json& res);
void _qx_clear_download_token();

// Why a remembered login has no usable token; nullopt when logged out or fine.
std::optional<QString> token_problem();

} // namespace brindle::cloud
