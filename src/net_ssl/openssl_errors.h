#pragma once
#include <string>

namespace brindle {

// Takes every queued OpenSSL error of this thread and joins their texts
// with "; "; empty when none was queued.
std::string drain_openssl_errors();

} // namespace brindle
