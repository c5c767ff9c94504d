#pragma once
// The cloud module's encryption box as the rest of the program sees it. The
// cloud module installs a provider at start-up; without one (cloud module
// absent) `crypto_box()` throws and callers treat that as "no box".
#include <QByteArray>
#include <QString>
#include <functional>

namespace brindle {

// User-facing texts of the box's failures (the runtime_error's what(), UTF-8).
inline constexpr const char* kCryptoEncryptKeyUnavailable = "加密密钥不可用，请重新登录后再试。";
inline constexpr const char* kCryptoDecryptKeyUnavailable = "解密密钥不可用，请重新登录后再试。";
inline constexpr const char* kCryptoDecryptFailed =
    "解密失败：该数据由其他账号或其他设备加密。请使用上传时的账号密码登录后重试。";

class CryptoBoxPort {
public:
    virtual ~CryptoBoxPort() = default;

    // A Fernet token of `data`, under the account key when one is held, else
    // the device key. Throws std::runtime_error with a Chinese text.
    virtual QByteArray encrypt(const QByteArray& data) = 0;

    // The plaintext of a Fernet token; tries the account key, then the device
    // key, with no age limit. Throws std::runtime_error with a Chinese text.
    virtual QByteArray decrypt(const QByteArray& blob) = 0;

    // Whether `bytes` have the shape of a token at all, whatever key made
    // them: a file that has not is damaged rather than another account's.
    virtual bool is_token(const QByteArray& bytes) const = 0;

    // Why the keys held may not be the ones this user's data was encrypted
    // under (a key file found damaged, or the account key not loaded), in
    // the user's words; empty when both keys loaded as stored.
    virtual QString key_problem() const = 0;
};

// Returns the one box, making it on first use; it may throw while making it.
// The provider owns the box and keeps it alive until the process ends.
using CryptoBoxProvider = std::function<CryptoBoxPort&()>;

// Installs the provider (an empty one uninstalls it). Safe from any thread.
void set_crypto_box_provider(CryptoBoxProvider provider);

// The cloud module's single box. Throws std::runtime_error when no provider is
// installed, and passes on any error of the provider.
CryptoBoxPort& crypto_box();

} // namespace brindle
