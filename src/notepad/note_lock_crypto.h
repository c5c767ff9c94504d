#pragma once
// The key and token functions of a single note's password lock. A note key is
// PBKDF2-HMAC-SHA256 over the password as typed and the note's 16-byte salt,
// written as a 44-character Fernet key; the content and a fixed verifier text
// are Fernet tokens under it. Nothing here stores a key or a password.
#include "Calendar/core/json_io.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace brindle {

inline constexpr int _PBKDF2_ITERS = 200000;
inline constexpr const char* _NOTE_VERIFIER = "NOTE_VERIFIER_1";

// Whether the token cipher is available (the cloud module's crypto flag).
bool has_fernet();

QByteArray _note_pbkdf2_key(const QString& password, const QByteArray& salt);
// The Fernet token (ASCII) of the text's UTF-8 bytes.
QByteArray _note_encrypt(const QByteArray& key, const QString& text);
// Throws std::runtime_error when the token does not open under the key.
QString _note_decrypt(const QByteArray& key, const QByteArray& token);

// Standard base64 of a token's text, as the note's fields store it, and back
// (nullopt for damaged text).
QString note_field_from_token(const QByteArray& token);
std::optional<QByteArray> note_field_to_bytes(const Json& note, const char* field);

// The plaintext of a locked note under `password`; nullopt for an empty or
// wrong password or a damaged note. Never throws.
std::optional<QString> _note_locked_plain(const Json& note, const QString& password);

} // namespace brindle
