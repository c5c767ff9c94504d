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

bool HAS_CRYPTO() { return crypto_present().load(); }

void override_crypto_for_test(bool present) { crypto_present() = present; }

} // namespace brindle::cloud
