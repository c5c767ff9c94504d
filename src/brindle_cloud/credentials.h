#pragma once
// The rules an account name and a password must meet.
#include <QString>

#include <optional>

namespace brindle::cloud {

// The first rule broken, as a Chinese text; nullopt when the input is acceptable.
// Lengths count code points; the name is trimmed, the password never.
std::optional<QString> validate_credentials(const QString& username, const QString& password,
                                            const std::optional<QString>& confirm = std::nullopt,
                                            bool for_register = true);

// White space at both ends removed by the Unicode definition.
QString trim_unicode(const QString& text);
qsizetype code_point_count(const QString& text);

} // namespace brindle::cloud
