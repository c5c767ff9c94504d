// EastMoney K-line answers: bars inside a window or a refusal with
// std::runtime_error, nothing else.
#include <stdexcept>
#include <string>

#include "bt_core/eastmoney_source.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    try {
        brindle::bt::_em_answer_bars(body, "", "");
        brindle::bt::_em_answer_bars(body, "2026-01-02", "20260105");
    } catch (const std::runtime_error&) {
    }
    return 0;
}
