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
// The part of the range that huge pages cannot cover fills in steps of this.
constexpr std::uintptr_t kSmallStep = 256u << 10;

struct PageRange {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
};

// The heap's free top chunk, in whole pages.
PageRange free_heap_top()
{
    const std::size_t top = mallinfo2().keepcost;
    auto* const end_of_heap = static_cast<char*>(sbrk(0));
    if (end_of_heap == reinterpret_cast<char*>(-1) || top == 0)
        return {};
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto end = reinterpret_cast<std::uintptr_t>(end_of_heap) & ~(page - 1);
    const auto start = (end - top + page - 1) & ~(page - 1);
    return end > start ? PageRange {start, end} : PageRange {};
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
    // Where the kernel hands out huge pages on request, a few of them cost
    // far less to fill than the same range page by page.
    madvise(reinterpret_cast<void*>(range.start), range.end - range.start, MADV_HUGEPAGE);
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    for (std::uintptr_t at = range.start; at < range.end;) {
        const bool whole_huge_page = at % kHugePage == 0 && range.end - at >= kHugePage;
        const std::uintptr_t next =
            whole_huge_page ? at + kHugePage : std::min({range.end, (at + kHugePage) & ~(kHugePage - 1), at + kSmallStep});
        // Writing one page of an aligned huge page fills all of it. Older
        // kernels refuse the advice; the pages then fault in one by one as before.
        if (!populate(at, whole_huge_page ? page : next - at))
            return;
        at = next;
        if (at >= range.end)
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
    const int as_int = static_cast<int>(bytes);
    mallopt(M_MMAP_THRESHOLD, as_int);
    mallopt(M_TOP_PAD, as_int);
    // One allocation from the top chunk moves the break by the block plus the
    // pad; freed again, the heap trims back to the pad and keeps that much
    // as its free top, which is what the pages are wanted for.
    void* volatile probe = malloc(bytes / 2);
    free(probe);
    const PageRange range = free_heap_top();
    if (range.end == range.start)
        return;
    try {
        filler_ = std::thread([range] { fill(range); });
    } catch (const std::system_error&) {
        // No thread to be had: the pages fault in one by one as they are used,
        // rather than the start-up waiting out the fill's pauses.
    }
}

StartupHeapReserve::~StartupHeapReserve()
{
    wait_until_filled();
}

void StartupHeapReserve::wait_until_filled()
{
    if (filler_.joinable())
        filler_.join();
}

void StartupHeapReserve::end()
{
    wait_until_filled();
    mallopt(M_TOP_PAD, kOrdinaryTopPad);
}

} // namespace brindle
