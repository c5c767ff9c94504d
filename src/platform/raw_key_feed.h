#pragma once
// A low-level feed of every key press and release on the desktop, whichever
// window has the focus; it only observes, it never takes a key away. Events
// reach the installed procedure on the GUI thread.
#include <functional>

namespace brindle {

// Windows-style virtual-key codes of the Ctrl keys as a raw feed reports
// them: the side-specific codes, or the generic one.
namespace raw_vk {
constexpr unsigned CONTROL = 0x11;
constexpr unsigned LCONTROL = 0xA2;
constexpr unsigned RCONTROL = 0xA3;
constexpr unsigned OTHER = 0xFF; // any key this feed does not name
} // namespace raw_vk

struct RawKeyEvent {
    bool down = false;
    unsigned vk = raw_vk::OTHER;
    bool injected = false; // synthesised by a program, not typed
};

class RawKeyFeed {
public:
    using Procedure = std::function<void(const RawKeyEvent&)>;
    virtual ~RawKeyFeed() = default;

    virtual bool available() const = 0;
    // Starts delivering to `procedure` (replacing an earlier one); false when
    // the feed cannot be had.
    virtual bool install(Procedure procedure) = 0;
    virtual void uninstall() = 0;
};

} // namespace brindle
