#include "net_ssl/openssl_errors.h"

#include "net_ssl/openssl_library.h"

namespace brindle {

std::string drain_openssl_errors()
{
    const OpenSslCalls& ossl = openssl_calls();
    std::string text;
    while (const unsigned long code = ossl.ERR_get_error()) {
        char buf[256];
        ossl.ERR_error_string_n(code, buf, sizeof buf);
        if (!text.empty())
            text += "; ";
        text += buf;
    }
    return text;
}

} // namespace brindle
