#include "support/fake_raw_key_feed.h"

namespace brindle {

bool FakeRawKeyFeed::install(Procedure procedure)
{
    if (!available_)
        return false;
    ++installs_;
    procedure_ = std::move(procedure);
    return true;
}

void FakeRawKeyFeed::uninstall()
{
    procedure_ = nullptr;
}

void FakeRawKeyFeed::send(bool down, unsigned vk, bool injected)
{
    if (procedure_)
        procedure_(RawKeyEvent{down, vk, injected});
}

} // namespace brindle
