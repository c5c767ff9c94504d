#include "net_ssl/openssl_library.h"

#include <dlfcn.h>
#include <openssl/opensslv.h>

#include <string>

#include "net_ssl/net_error.h"

namespace brindle {

namespace openssl_library_detail {

// The ABI names of the libraries these headers describe.
constexpr const char* kLibssl = "libssl.so." OPENSSL_MSTR(OPENSSL_SHLIB_VERSION);
constexpr const char* kLibcrypto = "libcrypto.so." OPENSSL_MSTR(OPENSSL_SHLIB_VERSION);

struct LoadedOpenSsl {
    OpenSslCalls calls;
    std::string error;  // empty when every call is bound
};

void* open_openssl_library(const char* name, std::string* error)
{
    void* library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (!library && error->empty()) {
        const char* why = ::dlerror();
        error->assign("cannot load ").append(name);
        if (why)
            error->append(": ").append(why);
    }
    return library;
}

template <class Fn>
void bind_openssl_call(void* library, const char* library_name, const char* name, Fn* slot, std::string* error)
{
    *slot = library ? reinterpret_cast<Fn>(::dlsym(library, name)) : nullptr;
    if (library && !*slot && error->empty())
        error->assign(library_name).append(" lacks ").append(name);
}

LoadedOpenSsl load_openssl()
{
    LoadedOpenSsl loaded;
    void* crypto = open_openssl_library(kLibcrypto, &loaded.error);
    void* ssl = open_openssl_library(kLibssl, &loaded.error);
    OpenSslCalls& c = loaded.calls;
#define BRINDLE_BIND_SSL(name) bind_openssl_call(ssl, kLibssl, #name, &c.name, &loaded.error);
#define BRINDLE_BIND_CRYPTO(name) bind_openssl_call(crypto, kLibcrypto, #name, &c.name, &loaded.error);
    BRINDLE_LIBSSL_CALLS(BRINDLE_BIND_SSL)
    BRINDLE_LIBCRYPTO_CALLS(BRINDLE_BIND_CRYPTO)
#undef BRINDLE_BIND_SSL
#undef BRINDLE_BIND_CRYPTO
    return loaded;
}

}  // namespace openssl_library_detail

const OpenSslCalls& openssl_calls()
{
    // Loaded once and kept: contexts and stores of every thread point into it.
    static const openssl_library_detail::LoadedOpenSsl loaded = openssl_library_detail::load_openssl();
    if (!loaded.error.empty())
        throw NetError(NetErrorKind::other, loaded.error);
    return loaded.calls;
}

}  // namespace brindle
