#pragma once
// This machine's id and name, and the service's list of the account's machines.
#include "Calendar/core/json_io.h"

#include <QString>

#include <optional>

namespace brindle::cloud {

// 32 lower-case hex digits: SHA-256 of a fixed prefix and the device key text.
QString device_key();
QString device_name(); // host name cut to 120 characters, "未知设备" when unknown

// The "account" arguments are accepted for the callers and never sent: the
// service answers for the account of the access token.
std::optional<long long> device_register(const QString& account = QString());
// An array, empty only when the service answered with none. Throws
// CloudError when the call fails, std::runtime_error for a reply not a list.
Json device_list(const QString& account = QString());
// Throws std::runtime_error with a Chinese text.
long long device_unbind(const QString& key, const QString& account = QString());
std::optional<long long> online_count(const QString& account = QString(), int minutes = 10);

} // namespace brindle::cloud
