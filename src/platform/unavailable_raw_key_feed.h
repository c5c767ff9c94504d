#pragma once
// The raw key feed of displays that offer none: installing always fails.
#include "platform/raw_key_feed.h"

namespace brindle {

class UnavailableRawKeyFeed final : public RawKeyFeed {
public:
    bool available() const override { return false; }
    bool install(Procedure) override { return false; }
    void uninstall() override { }
};

} // namespace brindle
