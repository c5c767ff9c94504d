#pragma once
// OpenSSL's entry points, bound on first use. libcrypto is the largest
// library the program uses and the first frame needs none of it: linked, it
// would be mapped and relocated before every start.
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

namespace brindle {

// One entry point per line; the formatter does not settle on a layout for
// these lists (it re-indents them on every pass).
// clang-format off
#define BRINDLE_LIBSSL_CALLS(X) \
    X(TLS_client_method) \
    X(SSL_CTX_new) \
    X(SSL_CTX_free) \
    X(SSL_CTX_set_verify) \
    X(SSL_CTX_load_verify_locations) \
    X(SSL_CTX_load_verify_dir) \
    X(SSL_CTX_get_cert_store) \
    X(SSL_CTX_get_verify_mode) \
    X(SSL_CTX_set1_cert_store) \
    X(SSL_new) \
    X(SSL_free) \
    X(SSL_set_fd) \
    X(SSL_get0_param) \
    X(SSL_ctrl) \
    X(SSL_set1_host) \
    X(SSL_connect) \
    X(SSL_get_verify_result)

#define BRINDLE_LIBCRYPTO_CALLS(X) \
    X(ERR_clear_error) \
    X(ERR_get_error) \
    X(ERR_error_string_n) \
    X(X509_VERIFY_PARAM_set1_ip_asc) \
    X(X509_verify_cert_error_string) \
    X(EVP_CIPHER_CTX_new) \
    X(EVP_CIPHER_CTX_free) \
    X(EVP_CIPHER_CTX_ctrl) \
    X(EVP_CipherInit_ex) \
    X(EVP_CipherUpdate) \
    X(EVP_CipherFinal_ex) \
    X(EVP_EncryptInit_ex) \
    X(EVP_EncryptUpdate) \
    X(EVP_EncryptFinal_ex) \
    X(EVP_DecryptInit_ex) \
    X(EVP_DecryptUpdate) \
    X(EVP_DecryptFinal_ex) \
    X(EVP_aes_128_cbc) \
    X(EVP_aes_256_gcm) \
    X(EVP_sha256) \
    X(EVP_Digest) \
    X(EVP_DigestInit_ex) \
    X(EVP_DigestUpdate) \
    X(EVP_DigestFinal_ex) \
    X(EVP_MD_CTX_new) \
    X(EVP_MD_CTX_free) \
    X(PKCS5_PBKDF2_HMAC) \
    X(HMAC) \
    X(RAND_bytes) \
    X(CRYPTO_memcmp) \
    X(SHA1)
// clang-format on

// Each member carries the name and type of the OpenSSL function it calls.
struct OpenSslCalls {
#define BRINDLE_OPENSSL_SLOT(name) decltype(&::name) name = nullptr;
    BRINDLE_LIBSSL_CALLS(BRINDLE_OPENSSL_SLOT)
    BRINDLE_LIBCRYPTO_CALLS(BRINDLE_OPENSSL_SLOT)
#undef BRINDLE_OPENSSL_SLOT
};

// The process's libssl and libcrypto, loaded once by whichever thread asks
// first; throws NetError (other) when a library or an entry point is missing.
const OpenSslCalls& openssl_calls();

} // namespace brindle
