#pragma once
// SHA-256 over data that arrives in pieces, so that a download is verified
// while it is written instead of in a second pass over the file.
#include <QByteArray>

#include <cstddef>

struct evp_md_ctx_st;

namespace brindle::cloud {

class Sha256Stream {
public:
    Sha256Stream(); // throws std::runtime_error when OpenSSL cannot start one
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;

    void update(const char* data, std::size_t size);
    // The lower-case hex digest of everything fed so far; ends the stream.
    QByteArray hex_digest();

private:
    evp_md_ctx_st* ctx_;
};

} // namespace brindle::cloud
