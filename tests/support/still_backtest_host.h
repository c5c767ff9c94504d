// A backtest page host with no window behind it: settings read their
// fallbacks and are not kept, deferred calls never run, nothing is closing,
// memory release does nothing and every address is reachable.
#pragma once

#include "Calendar/backtest/bt_page_host.h"

namespace brindle::test {

inline void make_still_backtest_host(BacktestPageHost& host)
{
    host.config_get = [](const std::string&, const Json& fallback) { return fallback; };
    host.config_set = [](const std::string&, const Json&, std::function<void(std::exception_ptr)>) {};
    host.defer = [](double, std::function<void()>, const QString&) {};
    host.defer_pending = [](const QString&) { return true; };
    host.closing = [] { return false; };
    host.mem_release = [](std::function<void(std::pair<int, int>)>) {};
    host.mem_release_status = [] { return nullptr; };
    host.check_reachable = [](const QString&, int) { return std::pair<bool, std::string>{true, {}}; };
    host.local_port = 1;
}

} // namespace brindle::test
