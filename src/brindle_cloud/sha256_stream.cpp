#include "brindle_cloud/sha256_stream.h"

#include "net_ssl/openssl_library.h"

#include <stdexcept>

namespace brindle::cloud {

Sha256Stream::Sha256Stream() : ctx_(openssl_calls().EVP_MD_CTX_new())
{
    const OpenSslCalls& ossl = openssl_calls();
    if (!ctx_ || ossl.EVP_DigestInit_ex(ctx_, ossl.EVP_sha256(), nullptr) != 1) {
        ossl.EVP_MD_CTX_free(ctx_);
        throw std::runtime_error("SHA-256 unavailable");
    }
}

Sha256Stream::~Sha256Stream()
{
    openssl_calls().EVP_MD_CTX_free(ctx_);
}

void Sha256Stream::update(const char* data, std::size_t size)
{
    if (openssl_calls().EVP_DigestUpdate(ctx_, data, size) != 1)
        throw std::runtime_error("SHA-256 failed");
}

QByteArray Sha256Stream::hex_digest()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (openssl_calls().EVP_DigestFinal_ex(ctx_, digest, &length) != 1)
        throw std::runtime_error("SHA-256 failed");
    return QByteArray(reinterpret_cast<const char*>(digest), static_cast<int>(length)).toHex();
}

} // namespace brindle::cloud
