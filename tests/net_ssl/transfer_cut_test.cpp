// The program's close cuts every web request in flight at once, where a
// server that never answers would hold it until the request's next look at
// its stop; and no request connects after the cut.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "net_ssl/net_failure_text.h"
#include "net_ssl/net_ssl.h"
#include "net_ssl/opener.h"
#include "net_ssl/transfer_cut.h"
#include "support_net/faulty_replies.h"
#include "support_net/test_http_server.h"

namespace brindle {
namespace {

using testnet::TestHttpServer;
using testnet::TestReply;
using testnet::TestRequest;

std::string failure_after_cut_of(const HttpRequest& request)
{
    try {
        opener().open(request);
    } catch (const std::exception& e) {
        return net_failure_text(e);
    }
    return "";
}

TEST(TransferCut, CutsAStalledRequestAndRefusesNewOnes)
{
    TestHttpServer server;
    std::atomic<bool> received{false};
    server.set_handler([&received](const TestRequest&) {
        received = true;
        return testnet::server_fault("stall")->reply;
    });
    HttpRequest request;
    request.url = server.url("/quote");
    request.timeout = 120.0; // far past any wait of the close
    request.fresh_connection = true;

    std::string stalled;
    std::thread worker([&] { stalled = failure_after_cut_of(request); });
    while (!received)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    cut_all_transfers();
    worker.join();
    EXPECT_EQ(stalled, "请求已取消");
    EXPECT_EQ(failure_after_cut_of(request), "请求已取消");

    _allow_transfers_again();
    server.set_handler([](const TestRequest&) { return TestReply::text("ok"); });
    EXPECT_EQ(failure_after_cut_of(request), "");
}

} // namespace
} // namespace brindle
