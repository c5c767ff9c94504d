#pragma once
// A fake Tickvault server on 127.0.0.1 for client tests and benchmarks: the
// daily table of any code (one bar per weekday of the asked range, or a
// scripted body) and a one-minute table from 2025-01-02 with 241 bars per
// weekday, answered per ten-day key prefix.
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "support_net/test_http_server.h"

namespace brindle::bt::test {

struct TickvaultQueryParts {
    std::string cmd;
    std::string key; // decoded "t"
    std::string start;
    std::string end;
    bool json = false;
};

TickvaultQueryParts parse_tickvault_query(const std::string& target);

// The 241 rows of one minute-table day, as JSON objects.
std::string minute_rows_json(const std::string& code, const std::string& prefix);

class FakeTickvault {
public:
    // `scripted` answers a query first when it gives a reply.
    using Script = std::function<bool(const TickvaultQueryParts&, testnet::TestReply&)>;

    FakeTickvault();
    explicit FakeTickvault(bool tls);
    void set_script(Script script);
    testnet::TestHttpServer& server() { return *server_; }
    std::vector<TickvaultQueryParts> queries() const;
    int port() const { return server_->port(); }

private:
    testnet::TestReply answer(const testnet::TestRequest& request);

    std::unique_ptr<testnet::TestHttpServer> server_;
    mutable std::mutex mutex_;
    Script script_;
    std::vector<TickvaultQueryParts> queries_;
};

} // namespace brindle::bt::test
