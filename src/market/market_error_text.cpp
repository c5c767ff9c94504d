#include "market/market_error_text.h"

#include "net_ssl/net_error.h"
#include "net_ssl/net_failure_text.h"

namespace brindle {

QString market_error_text(const std::exception& e)
{
    if (dynamic_cast<const NetError*>(&e))
        return QString::fromStdString(net_failure_text(e));
    return QString::fromUtf8(e.what());
}

} // namespace brindle
