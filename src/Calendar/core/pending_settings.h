#pragma once
// Settings a window holds back for a moment before it saves them (a column
// drag saved once the drag rests, an auto-save after the last keystroke).
// The close flushes every one into its own saves, before they are written,
// so that a change the user saw applied is never left to a timer that the
// process's end does not wait for. GUI thread only.
#include <functional>

namespace brindle {

class PendingSetting {
public:
    // `flush` saves what is held back, if anything; it may be called at any
    // time while this lives.
    explicit PendingSetting(std::function<void()> flush);
    ~PendingSetting();
    PendingSetting(const PendingSetting&) = delete;
    PendingSetting& operator=(const PendingSetting&) = delete;

private:
    friend void flush_pending_settings();
    std::function<void()> flush_;
};

// Runs every living flush, in the order they were made; one that throws is
// logged and the others still run.
void flush_pending_settings();

} // namespace brindle
