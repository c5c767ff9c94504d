#include "net_ssl/http/http_abort.h"

#include "net_ssl/net_error.h"

namespace brindle {

namespace {
thread_local const std::atomic<bool>* t_abort_flag = nullptr;
}

HttpAbortScope::HttpAbortScope(const std::atomic<bool>& flag) : previous_(t_abort_flag)
{
    t_abort_flag = &flag;
}

HttpAbortScope::~HttpAbortScope()
{
    t_abort_flag = previous_;
}

const std::atomic<bool>* http_abort_flag()
{
    return t_abort_flag;
}

bool http_aborted()
{
    return t_abort_flag && t_abort_flag->load();
}

void http_throw_if_aborted()
{
    if (http_aborted())
        throw NetError(NetErrorKind::aborted, "request aborted");
}

} // namespace brindle
