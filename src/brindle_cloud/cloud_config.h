#pragma once
// cloud_config.json: the cached login (account, display name, login time) and
// the update settings. Every change loads the whole object, changes its keys
// and writes it back under one process-wide lock, through a temporary file.
#include "Calendar/core/json_io.h"

#include <QString>

#include <functional>

namespace brindle::cloud {

// The stored object; an empty object when the file is missing, unreadable or
// not a JSON object.
Json _load_cloud_config();
// Rewrites the file (indent 2, non-ASCII kept); throws FileWriteError when
// it cannot be written (FileTooLargeError past kSettingsFileMaxBytes), the
// file then keeping what it held.
void _save_cloud_config(const Json& cfg);
// One load-modify-save step that no other change can interleave with;
// throws as _save_cloud_config.
void update_cloud_config(const std::function<void(Json&)>& change);

struct LoginInfo {
    QString account; // "default" when nobody is logged in
    QString username;
    QString login_at; // local time YYYY-MM-DD HH:MM:SS
};

QString get_account();
void set_account(const QString& name); // empty → "default"
bool is_logged_in();
LoginInfo get_login_info();
void _save_login_info(const QString& account, const QString& username);
void _clear_login_info();

} // namespace brindle::cloud
