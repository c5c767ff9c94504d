#pragma once
// Test PKI made at test time: a CA and leaf certificates for 127.0.0.1
// (valid, wrong host name, expired) plus a leaf issued by a second CA that
// nobody trusts. Written as PEM files into a folder the caller owns.
#include <string>

namespace brindle::testnet {

struct CertPair {
    std::string cert; // PEM file: the leaf followed by nothing else
    std::string key;  // PEM file: its private key
};

struct TestPki {
    std::string dir;
    std::string ca_cert;       // the trusted test CA
    std::string other_ca_cert; // the CA behind `untrusted`
    CertPair valid;            // for 127.0.0.1 and localhost
    CertPair wrong_host;       // for another host name only
    CertPair expired;          // for 127.0.0.1, ended yesterday
    CertPair untrusted;        // for 127.0.0.1, issued by other_ca_cert

    // Makes the whole set in `dir` (which must exist). Throws on failure.
    static TestPki create(const std::string& dir);
};

} // namespace brindle::testnet
