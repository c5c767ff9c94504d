// Tickvault answers as MessagePack: the header check alone, then the whole
// decode into bars; each either passes or refuses with std::runtime_error.
#include <stdexcept>
#include <string>

#include "bt_core/answer_rows.h"
#include "bt_core/answer_tree.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char*>(data), size);
    try {
        brindle::bt::check_msgpack_answer(body.data(), body.size());
    } catch (const std::runtime_error&) {
    }
    try {
        brindle::bt::decode_answer_bars(body);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
