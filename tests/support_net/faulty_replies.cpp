#include "support_net/faulty_replies.h"

namespace brindle::testnet {

namespace {

TestReply shaped(std::string body, void (*shape)(TestReply&))
{
    TestReply reply = TestReply::text(std::move(body));
    shape(reply);
    return reply;
}

} // namespace

const std::vector<ServerFault>& server_faults()
{
    static const std::vector<ServerFault> faults = {
        {"stall", shaped("late", [](TestReply& r) { r.delay_ms = 60000; }), "连接服务器超时"},
        {"trickle", shaped(std::string(4000, ' '), [](TestReply& r) { r.trickle_ms = 20; }), "连接服务器超时"},
        {"cut", shaped("v_sh600519=\"1~", [](TestReply& r) { r.action = TestReply::Action::truncate_body; }),
         "连接中断，未收到完整回复"},
        {"garbage", TestReply::text("<html>\x01\x02 nothing here</html>"), "回复无法识别"},
        {"endless", shaped("", [](TestReply& r) { r.action = TestReply::Action::endless; }),
         "回复数据过大，已停止接收"},
        {"status", TestReply::text("bad gateway", 502, "Bad Gateway"), "服务器返回 502"},
    };
    return faults;
}

const ServerFault* server_fault(const std::string& name)
{
    for (const ServerFault& fault : server_faults())
        if (fault.name == name)
            return &fault;
    return nullptr;
}

} // namespace brindle::testnet
