#include "platform/startup_heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <system_error>

namespace brindle {

namespace {

constexpr int kOrdinaryTopPad = 128 * 1024;
constexpr std::uintptr_t kHugePage = 2u << 20;
// A smaller gap below the first huge page is left to fault in.
constexpr std::uintptr_t kMinHeldHead = 4096;

struct PageRange {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};

std::uintptr_t heap_break()
{
    return reinterpret_cast<std::uintptr_t>(sbrk(0));
}

// Where the main heap's free top chunk starts; it ends at the break.
std::uintptr_t free_top_start()
{
    return heap_break() - mallinfo2().keepcost;
}

bool populate(std::uintptr_t at, std::uintptr_t length)
{
#ifdef MADV_POPULATE_WRITE
    return madvise(reinterpret_cast<void*>(at), length, MADV_POPULATE_WRITE) == 0;
#else
    (void)at;
    (void)length;
    return false;
#endif
}

void fill(PageRange range)
{
    for (std::uintptr_t at = range.start; at < range.end; at += kHugePage) {
        // With huge pages on request, writing one page fills the whole huge
        // page; otherwise the step fills its pages one by one. Older kernels
        // refuse the advice; the pages then fault in as they are used.
        if (!populate(at, kHugePage))
            return;
        if (at + kHugePage >= range.end)
            return;
        // Each step holds the address space's lock for reading, and a thread
        // that maps memory meanwhile waits for it. Woken when a step ends, it
        // needs a moment to run: with a shorter pause this thread took the
        // lock again first, and a mapping on the main thread waited
        // milliseconds for the whole fill.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

} // namespace

StartupHeapReserve::StartupHeapReserve(std::size_t bytes)
{
    if (bytes == 0)
        return;
    const std::uintptr_t reserved = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    // Room for the reserve after the unaligned start of the free top.
    const auto pad = static_cast<int>(reserved + 2 * kHugePage);
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(reserved));
    mallopt(M_TOP_PAD, pad);
    // One allocation from the top chunk moves the break by the block plus the
    // pad; freed again, the heap trims back to the pad and keeps that much
    // as its free top, which is what the pages are wanted for.
    void* volatile probe = malloc(reserved / 2);
    free(probe);
    // The blocks that follow come from the bottom of the free top. Held by a
    // block of its own, the part below the first huge-page boundary stays
    // untouched, so that the allocations start on huge pages that are filled
    // whole (its own pages would each cost a fault).
    if (heap_break() == static_cast<std::uintptr_t>(-1))
        return;
    const std::uintptr_t top = free_top_start();
    const std::uintptr_t aligned = (top + kHugePage - 1) & ~(kHugePage - 1);
    if (aligned - top >= kMinHeldHead)
        head_ = malloc(aligned - top - sizeof(std::size_t));
    const PageRange range { aligned, std::min(aligned + reserved, heap_break() & ~(kHugePage - 1)) };
    if (range.end <= range.start)
        return;
    // Advised before any fill: a block taken ahead of the filler then faults
    // a whole huge page in at once.
    madvise(reinterpret_cast<void*>(range.start), range.end - range.start, MADV_HUGEPAGE);
    fill_start_ = range.start;
    fill_end_ = range.end;
}

void StartupHeapReserve::start_filling()
{
    if (fill_end_ <= fill_start_)
        return;
    const PageRange range { fill_start_, fill_end_ };
    fill_start_ = fill_end_ = 0;
    try {
        filler_ = std::thread([range] { fill(range); });
    } catch (const std::system_error&) {
        // No thread to be had: the pages fault in as they are used, rather
        // than the start-up waiting out the fill's pauses.
    }
}

StartupHeapReserve::~StartupHeapReserve()
{
    wait_until_filled();
    free(head_);
}

void StartupHeapReserve::wait_until_filled()
{
    if (filler_.joinable())
        filler_.join();
}

void StartupHeapReserve::end()
{
    wait_until_filled();
    free(head_);
    head_ = nullptr;
    mallopt(M_TOP_PAD, kOrdinaryTopPad);
}

} // namespace brindle
