#include "net_ssl/request_stop_scope.h"

namespace brindle {

namespace {
thread_local const std::function<bool()>* t_current = nullptr;
} // namespace

RequestStopScope::RequestStopScope(std::function<bool()> should_stop)
    : should_stop_(std::move(should_stop)), outer_(t_current)
{
    t_current = should_stop_ ? &should_stop_ : nullptr;
}

RequestStopScope::~RequestStopScope()
{
    t_current = outer_;
}

const std::function<bool()>* RequestStopScope::current()
{
    return t_current;
}

} // namespace brindle
