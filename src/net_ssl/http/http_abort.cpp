#include "net_ssl/http/http_abort.h"

#include "net_ssl/net_error.h"

namespace brindle {

namespace {
thread_local const std::atomic<bool>* t_market_abort_flag = nullptr;
}

MarketAbortScope::MarketAbortScope(const std::atomic<bool>& flag) : previous_(t_market_abort_flag)
{
    t_market_abort_flag = &flag;
}

MarketAbortScope::~MarketAbortScope()
{
    t_market_abort_flag = previous_;
}

const std::atomic<bool>* market_abort_flag()
{
    return t_market_abort_flag;
}

bool market_aborted()
{
    return t_market_abort_flag && t_market_abort_flag->load();
}

void market_throw_if_aborted()
{
    if (market_aborted())
        throw NetError(NetErrorKind::aborted, "request aborted");
}

}  // namespace brindle
