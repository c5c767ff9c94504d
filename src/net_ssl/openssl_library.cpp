#include "net_ssl/openssl_library.h"

#include <openssl/opensslv.h>

#include <string>

#include "net_ssl/net_error.h"
#include "platform/lazy_library.h"

namespace brindle {

namespace openssl_library_detail {

// The ABI names of the libraries these headers describe.
constexpr const char* kLibssl = "libssl.so." OPENSSL_MSTR(OPENSSL_SHLIB_VERSION);
constexpr const char* kLibcrypto = "libcrypto.so." OPENSSL_MSTR(OPENSSL_SHLIB_VERSION);

struct LoadedOpenSsl {
    OpenSslCalls calls;
    std::string error; // empty when every call is bound
};

LoadedOpenSsl load_openssl()
{
    LoadedOpenSsl loaded;
    LazyLibrary crypto(kLibcrypto);
    LazyLibrary ssl(kLibssl);
    OpenSslCalls& c = loaded.calls;
#define BRINDLE_BIND_SSL(name) ssl.bind(#name, &c.name);
#define BRINDLE_BIND_CRYPTO(name) crypto.bind(#name, &c.name);
    BRINDLE_LIBSSL_CALLS(BRINDLE_BIND_SSL)
    BRINDLE_LIBCRYPTO_CALLS(BRINDLE_BIND_CRYPTO)
#undef BRINDLE_BIND_SSL
#undef BRINDLE_BIND_CRYPTO
    loaded.error = !crypto.error().empty() ? crypto.error() : ssl.error();
    return loaded;
}

} // namespace openssl_library_detail

const OpenSslCalls& openssl_calls()
{
    // Loaded once and kept: contexts and stores of every thread point into it.
    static const openssl_library_detail::LoadedOpenSsl loaded = openssl_library_detail::load_openssl();
    if (!loaded.error.empty())
        throw NetError(NetErrorKind::other, loaded.error);
    return loaded.calls;
}

} // namespace brindle
