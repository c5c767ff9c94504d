#pragma once
// A stand-in for the cloud module's encryption box: tokens are URL-safe Base64
// of the key's name and the plaintext, so only the key that made a token
// opens it. Holds a device key and, while "logged in", an account key.
#include "Calendar/core/crypto_box_port.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <stdexcept>
#include <string>

namespace brindle::test {

class FakeCryptoBox : public CryptoBoxPort {
public:
    std::optional<std::string> account_key_;
    std::optional<std::string> device_key_ = std::string("device-1");
    bool library_present_ = true;
    int encrypt_calls_ = 0;
    QString key_problem_; // what key_problem() reports

    static constexpr const char* kMissingLibrary = "缺少加密库，请先安装后再试。";

    QByteArray encrypt(const QByteArray& data) override
    {
        ++encrypt_calls_;
        if (!library_present_)
            throw std::runtime_error(kMissingLibrary);
        const auto& key = account_key_ ? account_key_ : device_key_;
        if (!key)
            throw std::runtime_error(kCryptoEncryptKeyUnavailable);
        return (QByteArray::fromStdString(*key) + '\n' + data).toBase64(QByteArray::Base64UrlEncoding);
    }

    QByteArray decrypt(const QByteArray& blob) override
    {
        if (!library_present_)
            throw std::runtime_error(kMissingLibrary);
        if (!account_key_ && !device_key_)
            throw std::runtime_error(kCryptoDecryptKeyUnavailable);
        const QByteArray bytes = token_body(blob);
        const qsizetype cut = bytes.indexOf('\n');
        if (cut < 0)
            throw std::runtime_error(kCryptoDecryptFailed);
        const std::string key = bytes.left(cut).toStdString();
        if (key != account_key_ && key != device_key_)
            throw std::runtime_error(kCryptoDecryptFailed);
        return bytes.mid(cut + 1);
    }

    bool is_token(const QByteArray& bytes) const override { return token_body(bytes).contains('\n'); }
    QString key_problem() const override { return key_problem_; }

private:
    // Like a Fernet decoder, a trailing line end around the token is ignored.
    static QByteArray token_body(const QByteArray& blob)
    {
        const auto decoded = QByteArray::fromBase64Encoding(
            blob.trimmed(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? *decoded : QByteArray();
    }
};

// Makes `box` the process's box for the lifetime of this object.
class ScopedCryptoBox {
public:
    explicit ScopedCryptoBox(CryptoBoxPort& box)
    {
        set_crypto_box_provider([&box]() -> CryptoBoxPort& { return box; });
    }
    ~ScopedCryptoBox() { set_crypto_box_provider({}); }
    ScopedCryptoBox(const ScopedCryptoBox&) = delete;
    ScopedCryptoBox& operator=(const ScopedCryptoBox&) = delete;
};

} // namespace brindle::test
