#pragma once
// Start-up builds a few megabytes of small objects (widgets, fonts, style
// data). Taken page by page from the kernel each one costs a fault on the
// thread that builds the window; reserved up front, the range is filled in
// one go by a helper thread while that work goes on.
#include <cstddef>
#include <thread>

namespace brindle {

class StartupHeapReserve {
public:
    // Grows the main heap by `bytes` (whole huge pages) and starts a thread
    // that has the kernel back the new range, so the allocations that follow
    // land on resident pages: the heap's free top starts on a huge-page
    // boundary (the gap below is held by a block until `end`). While the
    // reserve lasts the heap keeps that much slack when it shrinks, and
    // blocks smaller than `bytes` come from the heap rather than from mmap.
    // Zero bytes reserves nothing.
    explicit StartupHeapReserve(std::size_t bytes);
    // Waits for the filler and frees the gap's block.
    ~StartupHeapReserve();

    StartupHeapReserve(const StartupHeapReserve&) = delete;
    StartupHeapReserve& operator=(const StartupHeapReserve&) = delete;

    // Returns once the range is resident (or the kernel declined to fill it).
    void wait_until_filled();

    // Back to the ordinary slack, so a later trim can return the unused tail;
    // the gap below the reserve is freed.
    // The mmap threshold stays where the reserve set it: blocks already placed
    // in the heap are freed in the same place either way.
    void end();

private:
    std::thread filler_;
    void* head_ = nullptr;
};

} // namespace brindle
