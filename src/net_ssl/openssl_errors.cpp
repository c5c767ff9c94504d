#include "net_ssl/openssl_errors.h"

#include <openssl/err.h>

namespace brindle {

std::string drain_openssl_errors()
{
    std::string text;
    while (const unsigned long code = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(code, buf, sizeof buf);
        if (!text.empty())
            text += "; ";
        text += buf;
    }
    return text;
}

}  // namespace brindle
