#pragma once
// Test stand-in for the low-level key feed: tests push key events into the
// installed procedure.
#include "platform/raw_key_feed.h"

namespace brindle {

class FakeRawKeyFeed final : public RawKeyFeed {
public:
    bool available() const override { return available_; }
    bool install(Procedure procedure) override;
    void uninstall() override;

    void set_available(bool on) { available_ = on; }
    bool installed() const { return static_cast<bool>(procedure_); }
    int install_count() const { return installs_; }

    // Delivers one event to the installed procedure (none: dropped).
    void send(bool down, unsigned vk, bool injected = false);

private:
    bool available_ = true;
    int installs_ = 0;
    Procedure procedure_;
};

} // namespace brindle
