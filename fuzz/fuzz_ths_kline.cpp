// THS line files: records and year map of one file, its years and its
// bars, or a refusal with std::runtime_error, nothing else.
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "bt_core/ths_source.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    using namespace brindle::bt;
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto [records, year_map] = _ths_file_records(text);
        const std::vector<std::vector<std::string>> lists{records, records};
        _ths_bars(lists, 0, 0);
        _ths_bars(lists, 20260102, 20260105);
        _ths_year_list(year_map);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
