#include "brindle_cloud/crypto/crypto_util.h"

#include "net_ssl/openssl_library.h"
#include <stdexcept>

namespace brindle::cloud {

QByteArray random_bytes(int count)
{
    QByteArray out(count, '\0');
    if (count > 0 && openssl_calls().RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        throw std::runtime_error("random generator unavailable");
    return out;
}

QByteArray sha256(const QByteArray& data)
{
    const OpenSslCalls& ossl = openssl_calls();
    QByteArray out(32, '\0');
    unsigned int len = 0;
    if (ossl.EVP_Digest(data.constData(), static_cast<size_t>(data.size()),
                        reinterpret_cast<unsigned char*>(out.data()), &len, ossl.EVP_sha256(), nullptr)
        != 1)
        throw std::runtime_error("SHA-256 failed");
    return out;
}

QByteArray hmac_sha256(const QByteArray& key, const QByteArray& data)
{
    const OpenSslCalls& ossl = openssl_calls();
    QByteArray out(32, '\0');
    unsigned int len = 0;
    if (!ossl.HMAC(ossl.EVP_sha256(), key.constData(), static_cast<int>(key.size()),
                   reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()),
                   reinterpret_cast<unsigned char*>(out.data()), &len))
        throw std::runtime_error("HMAC-SHA256 failed");
    return out;
}

QByteArray pbkdf2_sha256(const QByteArray& password, const QByteArray& salt, int iterations, int length)
{
    const OpenSslCalls& ossl = openssl_calls();
    QByteArray out(length, '\0');
    if (ossl.PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                               reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                               iterations, ossl.EVP_sha256(), length, reinterpret_cast<unsigned char*>(out.data()))
        != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

bool equal_digests(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size()
        && openssl_calls().CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

QByteArray urlsafe_b64encode(const QByteArray& data)
{
    return data.toBase64(QByteArray::Base64UrlEncoding);
}

QByteArray urlsafe_b64decode(const QByteArray& text)
{
    return QByteArray::fromBase64(text, QByteArray::Base64UrlEncoding);
}

bool std_b64decode_strict(const QByteArray& text, QByteArray* out)
{
    auto result =
        QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (result.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
        return false;
    *out = std::move(result.decoded);
    return true;
}

} // namespace brindle::cloud
