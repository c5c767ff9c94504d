#include "Calendar/core/crypto_box_port.h"

#include <mutex>
#include <stdexcept>

namespace brindle {
namespace {

std::mutex& provider_lock()
{
    static std::mutex lock;
    return lock;
}

CryptoBoxProvider& provider_slot()
{
    static CryptoBoxProvider provider;
    return provider;
}

} // namespace

void set_crypto_box_provider(CryptoBoxProvider provider)
{
    std::lock_guard guard(provider_lock());
    provider_slot() = std::move(provider);
}

CryptoBoxPort& crypto_box()
{
    CryptoBoxProvider provider;
    {
        std::lock_guard guard(provider_lock());
        provider = provider_slot();
    }
    if (!provider)
        throw std::runtime_error("cloud module not loaded: no encryption box");
    return provider();
}

} // namespace brindle
