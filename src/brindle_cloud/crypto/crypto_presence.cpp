#include "brindle_cloud/crypto/crypto_presence.h"

#include <atomic>

namespace brindle::cloud {
namespace {

std::atomic<bool>& crypto_present()
{
    static std::atomic<bool> present{true};
    return present;
}

} // namespace

bool has_crypto()
{
    return crypto_present().load();
}

void set_crypto_presence(bool present)
{
    crypto_present() = present;
}

} // namespace brindle::cloud
