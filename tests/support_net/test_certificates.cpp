#include "support_net/test_certificates.h"

#include <cstdio>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace brindle::testnet {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

Key new_key()
{
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation");
    return key;
}

void add_ext(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// Issues a certificate for `key`. A null issuer makes it self-signed.
Cert issue(EVP_PKEY* key, const char* common_name, X509* issuer, EVP_PKEY* issuer_key, bool is_ca,
           const char* alt_names, long from_days, long to_days)
{
    Cert cert(X509_new());
    X509_set_version(cert.get(), 2);
    unsigned char serial[12];
    RAND_bytes(serial, sizeof serial);
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), from_days * 86400L);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), to_days * 86400L);
    X509_set_pubkey(cert.get(), key);

    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Brindle Test"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1,
                               0);
    X509* signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));

    add_ext(cert.get(), signer, NID_subject_key_identifier, "hash");
    add_ext(cert.get(), signer, NID_authority_key_identifier, "keyid:always");
    if (is_ca) {
        add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
        add_ext(cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        add_ext(cert.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
        add_ext(cert.get(), signer, NID_key_usage, "critical,digitalSignature");
        add_ext(cert.get(), signer, NID_ext_key_usage, "serverAuth");
        add_ext(cert.get(), signer, NID_subject_alt_name, alt_names);
    }
    check(X509_sign(cert.get(), issuer_key ? issuer_key : key, EVP_sha256()) > 0, "signing");
    return cert;
}

void write_cert(const std::string& path, X509* cert)
{
    FILE* f = std::fopen(path.c_str(), "w");
    check(f != nullptr, "open cert file");
    const bool ok = PEM_write_X509(f, cert) == 1;
    std::fclose(f);
    check(ok, "write cert");
}

void write_key(const std::string& path, EVP_PKEY* key)
{
    FILE* f = std::fopen(path.c_str(), "w");
    check(f != nullptr, "open key file");
    const bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(f);
    check(ok, "write key");
}

CertPair write_leaf(const std::string& dir, const std::string& name, X509* ca, EVP_PKEY* ca_key, const char* alt_names,
                    long from_days, long to_days)
{
    Key key = new_key();
    Cert cert = issue(key.get(), name.c_str(), ca, ca_key, false, alt_names, from_days, to_days);
    CertPair pair{dir + "/" + name + ".crt", dir + "/" + name + ".key"};
    write_cert(pair.cert, cert.get());
    write_key(pair.key, key.get());
    return pair;
}

} // namespace

TestPki TestPki::create(const std::string& dir)
{
    TestPki pki;
    pki.dir = dir;

    Key ca_key = new_key();
    Cert ca = issue(ca_key.get(), "Brindle Test Root", nullptr, nullptr, true, nullptr, -1, 30);
    pki.ca_cert = dir + "/test-ca.crt";
    write_cert(pki.ca_cert, ca.get());

    Key other_key = new_key();
    Cert other = issue(other_key.get(), "Brindle Stranger Root", nullptr, nullptr, true, nullptr, -1, 30);
    pki.other_ca_cert = dir + "/other-ca.crt";
    write_cert(pki.other_ca_cert, other.get());

    const char* local = "IP:127.0.0.1,DNS:localhost";
    pki.valid = write_leaf(dir, "valid", ca.get(), ca_key.get(), local, -1, 30);
    pki.wrong_host = write_leaf(dir, "wrong-host", ca.get(), ca_key.get(), "DNS:elsewhere.invalid", -1, 30);
    pki.expired = write_leaf(dir, "expired", ca.get(), ca_key.get(), local, -10, -1);
    pki.untrusted = write_leaf(dir, "untrusted", other.get(), other_key.get(), local, -1, 30);
    return pki;
}

} // namespace brindle::testnet
