#pragma once
// The published Fernet token format: version byte 0x80, 8-byte big-endian
// time, 16-byte IV, AES-128-CBC/PKCS7 cipher text and an HMAC-SHA256 tag over
// all of it, written as URL-safe base64 with padding. The first half of the
// 32-byte key signs, the second half encrypts. Tokens have no age limit here.
#include <QByteArray>

#include <cstdint>

namespace brindle::cloud {

class Fernet {
public:
    // `key_text` is 44 characters of URL-safe base64; throws
    // std::invalid_argument when it does not decode to exactly 32 bytes.
    explicit Fernet(const QByteArray& key_text);

    static QByteArray generate_key();
    // Whether `token` has the form of a token (version, lengths), whatever
    // key made it; says nothing about its tag.
    static bool has_token_shape(const QByteArray& token);

    QByteArray encrypt(const QByteArray& data) const;
    // The exact form a given time and IV produce, for reproducible checks.
    QByteArray encrypt_at(const QByteArray& data, std::uint64_t timestamp, const QByteArray& iv) const;
    // Throws std::runtime_error when the token is malformed or its tag does
    // not match this key.
    QByteArray decrypt(const QByteArray& token) const;

private:
    QByteArray signing_key_;
    QByteArray encryption_key_;
};

} // namespace brindle::cloud
