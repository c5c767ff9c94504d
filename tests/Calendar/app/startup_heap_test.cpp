#include "platform/startup_heap.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kReserve = 4u << 20;

bool in_main_heap(const void* p)
{
    FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    char line[512];
    bool found = false;
    const auto addr = reinterpret_cast<std::uintptr_t>(p);
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long lo = 0, hi = 0;
        if (std::strstr(line, "[heap]") && std::sscanf(line, "%lx-%lx", &lo, &hi) == 2 && addr >= lo && addr < hi)
            found = true;
    }
    std::fclose(maps);
    return found;
}

std::size_t resident_pages(std::uintptr_t start, std::size_t length)
{
    std::vector<unsigned char> resident(length / sysconf(_SC_PAGESIZE));
    if (mincore(reinterpret_cast<void*>(start), length, resident.data()) != 0)
        return 0;
    std::size_t count = 0;
    for (unsigned char r : resident)
        count += r & 1;
    return count;
}

// Runs in a child: the reserve changes this process's allocator for good.
// Exits 0 when every check holds, otherwise with the number of the one that failed.
[[noreturn]] void check_reserve_in_child()
{
    brindle::StartupHeapReserve reserve(kReserve);
    auto* const after = static_cast<char*>(sbrk(0));

    // The heap keeps at least the reserve as its free top, starting on a
    // huge-page boundary.
    const std::size_t top = mallinfo2().keepcost;
    if (top < kReserve)
        std::_Exit(1);
    const auto lo = reinterpret_cast<std::uintptr_t>(after) - top;
    if (lo % (2u << 20) != 0)
        std::_Exit(2);

    // Nothing is filled until asked; then the kernel backs the whole reserve.
    if (resident_pages(lo, kReserve) == kReserve / sysconf(_SC_PAGESIZE))
        std::_Exit(6);
    reserve.start_filling();
    reserve.wait_until_filled();
    if (resident_pages(lo, kReserve) != kReserve / sysconf(_SC_PAGESIZE))
        std::_Exit(3);

    // A block of a megabyte comes from that heap, not from a fresh mapping.
    void* block = malloc(1u << 20);
    if (!in_main_heap(block))
        std::_Exit(4);
    free(block);

    // Once the reserve ends, a trim hands the unused top back.
    reserve.end();
    malloc_trim(0);
    if (static_cast<char*>(sbrk(0)) >= after)
        std::_Exit(5);
    std::_Exit(0);
}

TEST(StartupHeap, ReserveIsResidentServesBlocksAndIsReturnedAfterwards)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer serves malloc from its own heap, not from the main heap this reserves";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check_reserve_in_child(), testing::ExitedWithCode(0), "");
}

TEST(StartupHeap, NoReserveLeavesTheHeapAlone)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto* const before = static_cast<char*>(sbrk(0));
            const brindle::StartupHeapReserve reserve(0);
            std::_Exit(static_cast<char*>(sbrk(0)) == before ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
