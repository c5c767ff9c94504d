#pragma once
// The user's account on the cloud service: register, log in, change the
// password, log out and fetch the account record. Register, login and the
// password change block on the network and run on worker threads; each fails
// with a std::runtime_error whose what() is a Chinese text for the user.
#include "Calendar/core/json_io.h"

#include <QString>

#include <optional>

namespace brindle::cloud {

// The account record (an empty object when the reply holds none).
Json register_member(const QString& username, const QString& password, const QString& email = QString());
Json login_member(const QString& username, const QString& password);
bool change_password(const QString& username, const QString& old_password, const QString& new_password,
                     const std::optional<QString>& confirm = std::nullopt);
// Forgets the token, the cached login and the account key; never fails.
void logout();
// The record of the logged-in account; nullopt on any problem or for another account.
std::optional<Json> fetch_member(const QString& account = QString());
// The same for a caller that tells the user why: nullopt only when the
// service has no record (it answers "no_user" or without data) or for
// another account; any other failure (no network, a time-out, a cancelled
// call, another refusal) throws its Chinese text.
std::optional<Json> fetch_member_told(const QString& account = QString());

} // namespace brindle::cloud
