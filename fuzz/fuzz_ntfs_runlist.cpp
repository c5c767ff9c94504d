// The $MFT run-list decoder against a volume of a fuzzed size.
#include "platform/ntfs_image.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    if (size < 8)
        return 0;
    std::uint64_t clusters = 0;
    std::memcpy(&clusters, data, 8);
    std::vector<brindle::NtfsRun> runs;
    brindle::NtfsImage::decode_runs(data + 8, size - 8, clusters, &runs);
    return 0;
}
