#pragma once
// Bounds that keep a hostile or broken workbook from exhausting memory: the
// unpacked size of any one part, of all parts read together, and the number
// of cells held for the sheet (padding of sparse rows included).
#include <cstdint>

namespace brindle {

struct XlsxLimits {
    std::int64_t max_part_bytes = 256LL * 1024 * 1024;
    std::int64_t max_total_bytes = 512LL * 1024 * 1024;
    std::int64_t max_cells = 10'000'000;
};

} // namespace brindle
