// Tickvault answers as JSON text: decoded into bars or refused with
// std::runtime_error, nothing else.
#include <stdexcept>
#include <string>

#include "bt_core/answer_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    try {
        brindle::bt::decode_answer_bars(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
