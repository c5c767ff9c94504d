#include "brindle_cloud/crypto/fernet.h"

#include "brindle_cloud/crypto/crypto_util.h"

#include <QDateTime>
#include <memory>
#include "net_ssl/openssl_library.h"
#include <stdexcept>

namespace brindle::cloud {
namespace {

constexpr char kVersion = static_cast<char>(0x80);
constexpr int kHeaderSize = 1 + 8 + 16;
constexpr int kFernetTagSize = 32;

bool raw_token_shape(const QByteArray& raw)
{
    const qsizetype cipher_size = raw.size() - kHeaderSize - kFernetTagSize;
    return !raw.isEmpty() && raw.at(0) == kVersion && cipher_size >= 16 && cipher_size % 16 == 0;
}

using FernetCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

QByteArray run_cipher(bool encrypting, const QByteArray& key, const QByteArray& iv, const QByteArray& input)
{
    const OpenSslCalls& ossl = openssl_calls();
    FernetCipherCtx ctx(ossl.EVP_CIPHER_CTX_new(), ossl.EVP_CIPHER_CTX_free);
    if (!ctx)
        throw std::runtime_error("cipher context unavailable");
    const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
    const auto* v = reinterpret_cast<const unsigned char*>(iv.constData());
    if (ossl.EVP_CipherInit_ex(ctx.get(), ossl.EVP_aes_128_cbc(), nullptr, k, v, encrypting ? 1 : 0) != 1)
        throw std::runtime_error("cipher set-up failed");
    QByteArray out(input.size() + 16, '\0');
    int written = 0;
    int tail = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    if (ossl.EVP_CipherUpdate(ctx.get(), o, &written, reinterpret_cast<const unsigned char*>(input.constData()),
                              static_cast<int>(input.size()))
            != 1
        || ossl.EVP_CipherFinal_ex(ctx.get(), o + written, &tail) != 1)
        throw std::runtime_error("cipher failed");
    out.resize(written + tail);
    return out;
}

} // namespace

Fernet::Fernet(const QByteArray& key_text)
{
    const QByteArray key = urlsafe_b64decode(key_text);
    if (key.size() != 32)
        throw std::invalid_argument("Fernet key must be 32 url-safe base64-encoded bytes.");
    signing_key_ = key.left(16);
    encryption_key_ = key.mid(16);
}

QByteArray Fernet::generate_key()
{
    return urlsafe_b64encode(random_bytes(32));
}

QByteArray Fernet::encrypt(const QByteArray& data) const
{
    const auto now = static_cast<std::uint64_t>(QDateTime::currentSecsSinceEpoch());
    return encrypt_at(data, now, random_bytes(16));
}

QByteArray Fernet::encrypt_at(const QByteArray& data, std::uint64_t timestamp, const QByteArray& iv) const
{
    if (iv.size() != 16)
        throw std::invalid_argument("Fernet IV must be 16 bytes");
    QByteArray body;
    body.reserve(kHeaderSize + data.size() + 16 + kFernetTagSize);
    body.append(kVersion);
    for (int shift = 56; shift >= 0; shift -= 8)
        body.append(static_cast<char>((timestamp >> shift) & 0xFF));
    body.append(iv);
    body.append(run_cipher(true, encryption_key_, iv, data));
    body.append(hmac_sha256(signing_key_, body));
    return urlsafe_b64encode(body);
}

bool Fernet::has_token_shape(const QByteArray& token)
{
    return raw_token_shape(urlsafe_b64decode(token));
}

QByteArray Fernet::decrypt(const QByteArray& token) const
{
    const QByteArray raw = urlsafe_b64decode(token);
    if (!raw_token_shape(raw))
        throw std::runtime_error("invalid Fernet token");
    const qsizetype cipher_size = raw.size() - kHeaderSize - kFernetTagSize;
    const QByteArray signed_part = raw.left(raw.size() - kFernetTagSize);
    if (!equal_digests(hmac_sha256(signing_key_, signed_part), raw.right(kFernetTagSize)))
        throw std::runtime_error("invalid Fernet token");
    const QByteArray iv = raw.mid(9, 16);
    return run_cipher(false, encryption_key_, iv, raw.mid(kHeaderSize, cipher_size));
}

} // namespace brindle::cloud
