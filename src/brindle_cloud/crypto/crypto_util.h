#pragma once
// Small OpenSSL wrappers shared by the key box, the seal layer and the device id.
#include <QByteArray>

namespace brindle::cloud {

// Cryptographically strong random bytes; throws std::runtime_error on failure.
QByteArray random_bytes(int count);
QByteArray sha256(const QByteArray& data);
QByteArray hmac_sha256(const QByteArray& key, const QByteArray& data);
QByteArray pbkdf2_sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length);
// Constant-time comparison of two byte strings of equal length.
bool equal_digests(const QByteArray& a, const QByteArray& b);

// URL-safe base64 with padding, as Fernet keys and tokens are written.
QByteArray urlsafe_b64encode(const QByteArray& data);
// Decoding skips characters outside the alphabet, as the common decoders do;
// the Fernet length and tag checks catch anything that is not a token.
QByteArray urlsafe_b64decode(const QByteArray& text);
// Standard base64 (with "+" and "/") that refuses any character outside the alphabet or bad padding.
bool std_b64decode_strict(const QByteArray& text, QByteArray* out);

} // namespace brindle::cloud
