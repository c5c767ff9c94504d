#pragma once
// Start-up builds a few megabytes of small objects (widgets, fonts, style
// data). Taken page by page from the kernel each one costs a fault on the
// thread that builds the window; reserved up front, the range is filled in
// one go by a helper thread while that work goes on.
#include <cstddef>
#include <cstdint>
#include <thread>

namespace brindle {

class StartupHeapReserve {
public:
    // Grows the main heap by `bytes` (whole huge pages): the heap's free top
    // starts on a huge-page boundary (the gap below is held by a block until
    // `end`). While the reserve lasts the heap keeps that much slack when it
    // shrinks, and blocks smaller than `bytes` come from the heap rather than
    // from mmap. Zero bytes reserves nothing.
    explicit StartupHeapReserve(std::size_t bytes);
    // Waits for the filler and frees the gap's block.
    ~StartupHeapReserve();

    StartupHeapReserve(const StartupHeapReserve&) = delete;
    StartupHeapReserve& operator=(const StartupHeapReserve&) = delete;

    // Starts a thread that has the kernel back the reserved range, so the
    // allocations that follow land on resident pages. Filling holds the
    // address space's lock, and every mapping another thread makes meanwhile
    // waits for it: started once the burst of mappings at the program's
    // start (libraries, plugins, locale and translation files) is over, the
    // fill no longer holds those up. Only the first call starts anything.
    void start_filling();
    // Returns once the range is resident (or the kernel declined to fill it);
    // at once when no fill was started.
    void wait_until_filled();

    // Back to the ordinary slack, so a later trim can return the unused tail;
    // the gap below the reserve is freed.
    // The mmap threshold stays where the reserve set it: blocks already placed
    // in the heap are freed in the same place either way.
    void end();

private:
    std::thread filler_;
    void* head_ = nullptr;
    // The range still to be filled; empty once the fill started.
    std::uintptr_t fill_start_ = 0;
    std::uintptr_t fill_end_ = 0;
};

} // namespace brindle
