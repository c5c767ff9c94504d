// Tencent K-line answers, daily and minute: the page's rows, folded into a
// walk's map and turned into bars, or a refusal with std::runtime_error.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "bt_core/tencent_source.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    using namespace brindle::bt;
    const std::string body(reinterpret_cast<const char*>(data), size);
    try {
        std::map<std::int64_t, nlohmann::ordered_json> days;
        _tencent_fold_day_rows(_tencent_kline_rows(body, "sh600519", "day", "qfq"), days);
        _tencent_day_bars(days, 0, 0);
        _tencent_day_bars(days, 20260102, 20260105);
    } catch (const std::runtime_error&) {
    }
    try {
        std::map<std::int64_t, nlohmann::ordered_json> minutes;
        _tencent_fold_minute_rows(_tencent_minute_rows(body, "sh600519", "m1"), minutes);
        _tencent_minute_bars(minutes, 0, 0);
        _tencent_minute_bars(minutes, 20260102, 20260105);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
