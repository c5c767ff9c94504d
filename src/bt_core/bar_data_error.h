#pragma once
// Bars that cannot be prepared (a minute bar without high or low, a bucket
// without an open...): the message is Chinese and names the code, the bar
// time and what is missing, e.g. "行情数据不完整：000001 202501020931 缺少最高价",
// so that a run can report it as it is.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace brindle::bt {

class BarDataError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // `what` is the missing field's Chinese name ("最高价").
    static BarDataError missing(const std::optional<std::string>& code, std::int64_t date, const std::string& what);
};

} // namespace brindle::bt
