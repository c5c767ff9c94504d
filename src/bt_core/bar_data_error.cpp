#include "bt_core/bar_data_error.h"

namespace brindle::bt {

BarDataError BarDataError::missing(const std::optional<std::string>& code, std::int64_t date, const std::string& what)
{
    std::string text = "行情数据不完整：";
    if (code && !code->empty())
        text += *code + " ";
    text += std::to_string(date) + " 缺少" + what;
    return BarDataError(text);
}

} // namespace brindle::bt
