#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "bt_core/download_token.h"
#include "bt_core/engine_settings.h"
#include "bt_core/online_chain.h"
#include "bt_core/fetch_pool.h"
#include "bt_core/grid_driver.h"
#include "bt_core/response_cache.h"
#include "bt_core/tickvault_client.h"
#include "bt_core/keepalive_transport.h"
#include "bt_core/engine_clock.h"
#include "bt_core/tickvault_fake_server.h"
#include "net_ssl/request_stop_scope.h"
#include "support_net/faulty_replies.h"

namespace brindle::bt {

namespace tickvault_client_detail {
bool token_allowed(const std::string& url);
}

namespace {

using test::FakeTickvault;
using test::TickvaultQueryParts;
using testnet::TestReply;

EnvReader env_with(std::map<std::string, std::string> values)
{
    return [values](const char* name) -> std::optional<std::string> {
        const auto it = values.find(name);
        return it == values.end() ? std::nullopt : std::optional(it->second);
    };
}

std::string hex_bytes(const std::string& hex)
{
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// A fake server, a fresh disk cache and the online chain under the test's
// control (one Tencent bar unless told otherwise).
class TickvaultClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reload_engine(env_with({{"TICKVAULT_URL", ""}}));
        set_default_cache_dir(cache_.path().toStdString());
        set_tickvault_token("", 0);
        reset_source_health();
        OnlineSources sources;
        sources.tencent = [this](const std::string& code, const std::string&, const std::string&, const std::string&,
                                 const std::string&) -> BarList {
            ++online_calls_;
            if (!online_has_bars_)
                return {};
            BarRecord bar;
            bar.date = 20250303;
            bar.close = 9.5;
            return {bar};
        };
        sources.ths = sources.eastmoney = [](auto&&...) { return BarList{}; };
        use_online_sources(sources);
    }
    void TearDown() override
    {
        use_online_sources(std::nullopt);
        set_default_cache_dir("");
        set_tickvault_token("", 0);
        reload_engine(env_with({{"TICKVAULT_URL", ""}}));
    }
    TickvaultClient client(bool online = false, bool synthetic = false)
    {
        return TickvaultClient("127.0.0.1", server_.port(), 5.0, synthetic, online);
    }
    std::vector<TickvaultQueryParts> daily_queries() const
    {
        std::vector<TickvaultQueryParts> out;
        for (const auto& q : server_.queries())
            if (q.key.rfind("日k:", 0) == 0)
                out.push_back(q);
        return out;
    }

    QTemporaryDir cache_;
    FakeTickvault server_;
    std::atomic<int> online_calls_{0};
    std::atomic<bool> online_has_bars_{true};
};

TEST_F(TickvaultClientTest, QueryUrlsAreWrittenByteForByte)
{
    TickvaultClient c = client();
    const std::string base = "http://127.0.0.1:" + std::to_string(server_.port());
    EXPECT_EQ(c._query_url("日k", "600519", "20250102", "20250110", true, "vals", ""),
              base + "/?cmd=vals&t=%E6%97%A5k%3A600519&start=20250102&end=20250110&json=1");
    EXPECT_EQ(c._query_url("分钟k", "600519", "", "", true, "vals", "2025010"),
              base + "/?cmd=vals&t=%E5%88%86%E9%92%9Fk%3A600519%3A2025010%2A&json=1");
    EXPECT_EQ(c._query_url("日k", "600519", "20250102", "", false, "get", ""),
              base + "/?cmd=get&t=%E6%97%A5k%3A600519&start=20250102");
    c._fetch_table("日k", "600519", "20250102", "20250110");
    ASSERT_EQ(server_.server().requests().size(), 1u);
    EXPECT_EQ(server_.server().requests()[0].target,
              "/?cmd=vals&t=%E6%97%A5k%3A600519&start=20250102&end=20250110&json=1");
}

TEST_F(TickvaultClientTest, TokenTravelsOnlyToHttpsOrThisMachine)
{
    set_tickvault_token("secret-token", 0);
    TickvaultClient plain = client();
    plain._fetch_table("日k", "600519", "20250102", "20250103");
    EXPECT_EQ(server_.server().requests().back().header("X-QX-Token"), "secret-token");

    FakeTickvault tls(true);
    reload_engine(env_with({{"TICKVAULT_URL", tls.server().url("")}}));
    TickvaultClient remote("203.0.113.9", 7899, 5.0, false, false);
    EXPECT_EQ(remote.base(), tls.server().url(""));
    remote._fetch_table("日k", "600519", "20250102", "20250103");
    EXPECT_EQ(tls.server().requests().back().header("X-QX-Token"), "secret-token");

    EXPECT_TRUE(tickvault_client_detail::token_allowed("http://localhost:7899/?cmd=vals"));
    EXPECT_TRUE(tickvault_client_detail::token_allowed("http://[::1]:7899/?cmd=vals"));
    EXPECT_FALSE(tickvault_client_detail::token_allowed("http://203.0.113.9:7899/?cmd=vals"));
    EXPECT_FALSE(tickvault_client_detail::token_allowed("http://127.0.0.1.example.com/?cmd=vals"));
    EXPECT_FALSE(tickvault_client_detail::token_allowed("http://user@example.com@127.0.0.2/"));
}

TEST_F(TickvaultClientTest, AnswerShapesBecomeBars)
{
    // Three [code, record] pairs packed by python3-msgpack
    // (data/make_tickvault_msgpack.py).
    std::ifstream packed(BRINDLE_SOURCE_DIR "/tests/bt_core/data/tickvault_pairs.msgpack", std::ios::binary);
    const std::string msgpack_pairs((std::istreambuf_iterator<char>(packed)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(msgpack_pairs.empty());
    struct Case {
        const char* name;
        std::string body;
        bool gzip;
        std::size_t bars;
    } cases[] = {
        {"objects in any case", R"([{"DATE":20250102,"Close":12.5,"OPEN":12},{"date":"20250103","close":13}])", false,
         2},
        {"arrays", R"([[20250102,12,13,11,12.5,100,1000],[20250103,12,13,11,12.6]])", false, 2},
        {"rows member", R"({"count":1,"rows":[{"date":20250102,"close":12.5}]})", false, 1},
        {"gzip", R"([{"date":20250102,"close":12.5}])", true, 1},
        {"msgpack pairs", msgpack_pairs, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.set_script([&](const TickvaultQueryParts& q, TestReply& reply) {
            if (q.cmd == "vals" && std::string(c.name) == "msgpack pairs") {
                reply = TestReply::text("[]");
                return true;
            }
            reply = TestReply::text(c.body);
            reply.gzip = c.gzip;
            return true;
        });
        const QTemporaryDir cache;
        set_default_cache_dir(cache.path().toStdString());
        TickvaultClient cl = client();
        const BarList bars = cl.get_one("600519", "20250101", "20250110", "1d");
        EXPECT_EQ(bars.size(), c.bars);
        ASSERT_FALSE(bars.empty());
        EXPECT_EQ(bars[0].date, 20250102);
        EXPECT_DOUBLE_EQ(bars[0].close, 12.5);
        EXPECT_EQ(cl.last_source(), "tickvault");
        if (std::string(c.name) == "msgpack pairs") {
            ASSERT_EQ(bars.size(), 3u);
            EXPECT_EQ(bars[2].date, 20250106);
            EXPECT_EQ(bars[1].close, 13.0);
            EXPECT_EQ(bars[2].close, 12.75);
            EXPECT_EQ(bars[0].high, 12.8);
            EXPECT_EQ(bars[1].volume, 2000.0);
        }
    }
}

TEST_F(TickvaultClientTest, BadAnswersFailTheQueryAndAreNeverCached)
{
    const std::string huge_length = hex_bytes("dbffffffff") + "abc"; // str32 of 4 GB
    const std::string huge_array = hex_bytes("ddfffffff0");          // array32 of 4 billion
    const std::string nested(200000, '[');
    for (const std::string& body : {std::string(R"([{"date":2025)"), huge_length, huge_array, nested}) {
        server_.set_script([&](const TickvaultQueryParts&, TestReply& reply) {
            reply = TestReply::text(body);
            return true;
        });
        server_.server().clear_log();
        TickvaultClient cl = client();
        EXPECT_THROW(cl._fetch_table("日k", "600519", "20250102", "20250103"), std::exception);
        EXPECT_THROW(cl._fetch_table("日k", "600519", "20250102", "20250103"), std::exception);
        EXPECT_EQ(server_.server().request_count(), 2) << "an undecodable answer must not be cached";
        EXPECT_FALSE(cl.tickvault_last_error());
    }
    server_.set_script([](const TickvaultQueryParts&, TestReply& reply) {
        reply = TestReply::text("[{\"date\":20250102,\"close\":1}]");
        reply.action = TestReply::Action::truncate_body;
        return true;
    });
    TickvaultClient cl = client();
    EXPECT_TRUE(cl.get_one("600519", "20250102", "20250103", "1d").empty());
    EXPECT_TRUE(cl.tickvault_last_error());
}

TEST_F(TickvaultClientTest, StatusesGiveTheirHints)
{
    struct Case {
        int status;
        const char* hint;
    } cases[] = {
        {401, "未登录、下载令牌失效或无权限"}, {403, "未登录、下载令牌失效或无权限"}, {404, "反代路径不存在（404）"},
        {502, "服务端网关错误（5xx）"},        {520, "详情见上方错误信息。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        server_.set_script([&](const TickvaultQueryParts&, TestReply& reply) {
            reply = TestReply::text("no", c.status, "X");
            return true;
        });
        TickvaultClient cl = client(true);
        EXPECT_FALSE(cl.diagnostic_note());
        const BarList bars = cl.get_one("600519", "20250102", "20250110", "1d");
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_TRUE(cl.tickvault_unavailable());
        EXPECT_TRUE(cl.used_online_fallback());
        EXPECT_EQ(cl.last_source(), "online");
        EXPECT_EQ(cl.source_log().back().source, "tencent");
        const std::string note = cl.diagnostic_note().value_or("");
        EXPECT_NE(note.find("tickvault http " + std::to_string(c.status)), std::string::npos) << note;
        EXPECT_NE(note.find(c.hint), std::string::npos) << note;
        EXPECT_EQ(note.rfind("⚠ 行情数据未走 tickvault（" + cl.base() + "）：", 0), 0u);
    }
}

TEST_F(TickvaultClientTest, NetworkFailuresAndNoErrorGiveTheirHints)
{
    // A port nobody listens on: connection refused.
    TickvaultClient refused("127.0.0.1", 1, 2.0, false, true);
    refused.get_one("600519", "20250102", "20250110", "1d");
    EXPECT_NE(refused.diagnostic_note().value_or("").find("网络不可达"), std::string::npos);

    // A host name that cannot be looked up.
    TickvaultClient unknown("no-such-host.invalid", 7899, 2.0, false, true);
    unknown.get_one("600519", "20250102", "20250110", "1d");
    EXPECT_NE(unknown.diagnostic_note().value_or("").find("网络不可达"), std::string::npos)
        << unknown.tickvault_last_error().value_or("");

    // The server has no bars and no error: no flag, no note.
    server_.set_script([](const TickvaultQueryParts&, TestReply& reply) {
        reply = TestReply::text("[]");
        return true;
    });
    TickvaultClient empty = client(true);
    EXPECT_EQ(empty.get_one("600519", "20250102", "20250110", "1d").size(), 1u);
    EXPECT_FALSE(empty.tickvault_unavailable());
    EXPECT_FALSE(empty.used_online_fallback());
    EXPECT_FALSE(empty.diagnostic_note());
}

// A run that gets no bars says why after its lead-in: the server's fault in
// the user's words. An endless answer ends at the answer bound.
TEST_F(TickvaultClientTest, ARunWithoutBarsNamesTheServersFault)
{
    set_engine_clock({}, [](double) {});
    const std::string lead =
        "未取到真实行情（网络/行情接口不可用，或股票代码无效），已中止回测，以免用模拟数据得出虚假收益。"
        "请检查代码后重试。原因：";
    const nlohmann::ordered_json request{
        {"type", "grid"}, {"codes", "600519"}, {"start", "20250102"}, {"end", "20250110"}, {"freq", "1d"}};
    for (const char* name : {"cut", "garbage", "endless", "status"}) {
        SCOPED_TRACE(name);
        const testnet::ServerFault& fault = *testnet::server_fault(name);
        server_.set_script([&fault](const TickvaultQueryParts&, TestReply& reply) {
            reply = fault.reply;
            return true;
        });
        TickvaultClient cl = client();
        const nlohmann::ordered_json result = run_grid(cl, request).to_json();
        EXPECT_EQ(result.value("error", ""), lead + fault.cause);
    }
    // A server that stalls: the time-out.
    server_.set_script([](const TickvaultQueryParts&, TestReply& reply) {
        reply = testnet::server_fault("stall")->reply;
        return true;
    });
    TickvaultClient slow("127.0.0.1", server_.port(), 0.5, false, false);
    EXPECT_THROW(slow._fetch_table("日k", "600519", "20250102", "20250110"), TickvaultHttpError);
    EXPECT_EQ(slow.last_fetch_cause(), "连接服务器超时");
    set_engine_clock({}, {});
}

TEST_F(TickvaultClientTest, DiskCacheIsReadFirstAndTheProbeBypassesIt)
{
    TickvaultClient first = client();
    first._fetch_table("日k", "600519", "20250102", "20250110");
    set_tickvault_token("changed", 0);
    TickvaultClient second = client();
    second._fetch_table("日k", "600519", "20250102", "20250110");
    EXPECT_EQ(server_.server().request_count(), 1);

    EXPECT_EQ(second._probe_mode(), "json");
    EXPECT_EQ(server_.server().request_count(), 2);

    // A cached answer that does not decode is dropped and the server asked.
    const std::string url = second._query_url("日k", "000001", "20250102", "20250110", true, "vals", "");
    _cache_put(url, "{broken");
    EXPECT_FALSE(second._fetch_table("日k", "000001", "20250102", "20250110").empty());
    EXPECT_EQ(server_.server().request_count(), 3);
    EXPECT_NE(_cache_get(url).value_or("{broken"), "{broken");

    server_.set_script([](const TickvaultQueryParts&, TestReply& reply) {
        reply = TestReply::text("{}");
        return true;
    });
    EXPECT_EQ(second._probe_mode(), "none");
}

TEST_F(TickvaultClientTest, BaseSwitchingAndReachability)
{
    reload_engine(env_with({{"TICKVAULT_URL", "https://example.com/tickvault"}}));
    TickvaultClient c(std::nullopt, std::nullopt);
    EXPECT_EQ(c.base(), "https://example.com/tickvault");
    EXPECT_EQ(c.direct_base(), "http://" + c.host() + ":7899");

    c.set_base("127.0.0.1", 7899, std::nullopt);
    EXPECT_EQ(c.base(), "http://127.0.0.1:7899");
    c.set_base("203.0.113.9", 7000, std::string("tickvault(远程)"));
    EXPECT_EQ(c.base(), "https://example.com/tickvault");
    EXPECT_EQ(c.direct_base(), "http://203.0.113.9:7000");
    EXPECT_EQ(c.source_tag(), "tickvault(远程)");
    c.set_base("::1", std::nullopt, std::nullopt);
    EXPECT_EQ(c.base(), "http://[::1]:7000");
    c.set_base(std::nullopt, 1234, std::nullopt);
    EXPECT_EQ(c.port(), 7000);
    c.set_base(std::nullopt, std::nullopt, std::string("tickvault(本地)"));
    EXPECT_EQ(c.base(), "http://[::1]:7000");
    EXPECT_EQ(c.source_tag(), "tickvault(本地)");

    reload_engine(env_with({{"TICKVAULT_URL", ""}}));
    TickvaultClient open = client();
    EXPECT_EQ(open.base(), open.direct_base());
    EXPECT_EQ(open.check_reachable(2.0), std::make_pair(true, std::string()));
    TickvaultClient closed("127.0.0.1", 1, 2.0);
    const auto [ok, text] = closed.check_reachable(2.0);
    EXPECT_FALSE(ok);
    // The reasons are the user's words, as every fetch failure's.
    EXPECT_EQ(text, "无法连接服务器（连接被拒绝）");
    TickvaultClient unknown("no-such-host.invalid", 7899, 2.0);
    const auto [ok2, text2] = unknown.check_reachable(2.0);
    EXPECT_FALSE(ok2);
    EXPECT_EQ(text2, "找不到服务器（域名无法解析）");
}

// A host that never answers the connect (its queue is full): a stop of the
// thread's requests, as the program's close gives, cuts the reachability
// check instead of letting it wait out its time.
TEST_F(TickvaultClientTest, AStopCutsAConnectTheHostNeverAnswers)
{
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    std::vector<int> queued;
    for (int i = 0; i < 4; ++i) {
        queued.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        connect(queued.back(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    }

    TickvaultClient c("127.0.0.1", ntohs(addr.sin_port), 2.0);
    {
        const RequestStopScope stopped([] { return true; });
        EXPECT_EQ(c.check_reachable(30.0), std::make_pair(false, std::string("请求已取消")));
    }
    for (const int fd : queued)
        ::close(fd);
    ::close(listener);
}

TEST(TickvaultReachability, PortComesFromTheUrlElseFromTheScheme)
{
    const struct {
        const char* base;
        const char* host;
        int port;
    } cases[] = {
        {"https://example.com/tickvault", "example.com", 443},
        {"HTTPS://Example.COM", "example.com", 443},
        {"https://example.com:8443/tickvault", "example.com", 8443},
        {"http://example.com/tickvault", "example.com", 80},
        {"http://127.0.0.1:7899", "127.0.0.1", 7899},
        {"http://[::1]:7000", "::1", 7000},
        {"https://[::1]/tickvault", "::1", 443},
        {"https://user@example.com/tickvault", "example.com", 443},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TickvaultClient::reachability_target(c.base, "fallback.host"),
                  std::make_pair(std::string(c.host), c.port))
            << c.base;
    }
    EXPECT_EQ(TickvaultClient::reachability_target("https:///tickvault", "fallback.host"),
              std::make_pair(std::string("fallback.host"), 443));
}

TEST_F(TickvaultClientTest, SetFqForms)
{
    TickvaultClient c = client();
    EXPECT_EQ(c.fq_pref(), "qfq");
    for (const auto& [in, out] : std::vector<std::pair<std::string, std::string>>{
             {" BFQ ", ""}, {"不复权", ""}, {"HFQ", "hfq"}, {"", ""}, {"none", ""}, {"qfq", "qfq"}, {"xyz", "xyz"}}) {
        c.set_fq(in);
        EXPECT_EQ(c.fq_pref(), out) << in;
    }
}

TEST_F(TickvaultClientTest, GetOneMemoryCacheCountsAndCopies)
{
    TickvaultClient c = client();
    EXPECT_TRUE(c.get_one("", "20250102", "20250110", "1d").empty());
    EXPECT_TRUE(c.get_one("abc", "20250102", "20250110", "1d").empty());
    EXPECT_TRUE(server_.server().requests().empty());

    BarList bars = c.get_one("sh600519", "20250102", "20250110", "1d", std::nullopt, std::nullopt, false);
    ASSERT_EQ(bars.size(), 7u);
    EXPECT_TRUE(c.source_log().empty());
    EXPECT_EQ(c.source_counts().at("tickvault"), 1);
    bars[0].close = -1;
    const BarList again = c.get_one("600519", "20250102", "20250110", "1d");
    EXPECT_NE(again[0].close, -1) << "callers get copies";
    EXPECT_TRUE(c.source_log().empty()) << "a memory hit logs nothing";
    EXPECT_EQ(c.source_counts().at("tickvault"), 1);
    // Fields are no part of the key, and the bars come whole.
    const BarList named =
        c.get_one("600519", "20250102", "20250110", "1d", std::nullopt, std::vector<std::string>{"date", "close"});
    EXPECT_EQ(named, again);
    EXPECT_EQ(c.source_counts().at("tickvault"), 1);

    // Another fq is another key (the server query is the same: disk hit).
    c.get_one("600519", "20250102", "20250110", "1d", std::string("hfq"));
    EXPECT_EQ(c.source_counts().at("tickvault"), 2);

    // An empty result is cached; after a reset it is asked again.
    server_.set_script([](const TickvaultQueryParts&, TestReply& reply) {
        reply = TestReply::text("[]");
        return true;
    });
    const int before = server_.server().request_count();
    EXPECT_TRUE(c.get_one("000001", "20250102", "20250110", "1d").empty());
    EXPECT_EQ(server_.server().request_count(), before + 2); // vals, then get
    EXPECT_TRUE(c.get_one("000001", "20250102", "20250110", "1d").empty());
    EXPECT_EQ(server_.server().request_count(), before + 2);
    c.reset_source_stats();
    EXPECT_EQ(c.source_counts().at("tickvault"), 0);
    EXPECT_FALSE(c.last_source());
    set_default_cache_dir("");
    c.get_one("000001", "20250102", "20250110", "1d");
    EXPECT_EQ(server_.server().request_count(), before + 4);
}

TEST_F(TickvaultClientTest, DailyWindowsAndClipping)
{
    TickvaultClient c = client();
    const BarList all = c.get_one("600519", "", "", "1d");
    ASSERT_FALSE(all.empty());
    const auto q = daily_queries().front();
    char today[16];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(today, sizeof today, "%Y%m%d", &local);
    EXPECT_EQ(q.end, today);
    EXPECT_EQ(q.start, std::to_string(local.tm_year + 1900 - 2) + "0101");
    for (const BarRecord& bar : all) {
        EXPECT_GE(std::to_string(bar.date), q.start);
        EXPECT_LE(std::to_string(bar.date), q.end);
    }

    const BarList from = c.get_one("600519", "20250106", "", "1d");
    EXPECT_EQ(daily_queries().back().end, "");
    EXPECT_EQ(from.front().date, 20250106);
}

TEST_F(TickvaultClientTest, SyntheticAndOnlineFallbacks)
{
    server_.set_script([](const TickvaultQueryParts&, TestReply& reply) {
        reply = TestReply::text("[]");
        return true;
    });
    TickvaultClient c = client(false, true);
    const BarList first = c.get_one("600519", "20250106", "20250110", "1d");
    ASSERT_EQ(first.size(), 5u);
    EXPECT_EQ(c.last_source(), "synthetic");
    const BarList second = c.get_one("600519", "20250106", "20250110", "1d");
    EXPECT_EQ(first, second);
    EXPECT_EQ(c.source_counts().at("synthetic"), 2) << "synthetic bars are never cached";
    EXPECT_EQ(c.source_log().size(), 2u);

    // Week tokens never reach the server.
    server_.server().clear_log();
    TickvaultClient none = client();
    EXPECT_TRUE(none.get_one("600519", "20250106", "20250110", "1w").empty());
    EXPECT_EQ(server_.server().request_count(), 0);
}

TEST_F(TickvaultClientTest, MinuteRequestsGoThroughTenDayBatches)
{
    TickvaultClient c = client();
    const BarList minutes = c.get_one("600519", "20250226", "20250412", "1m");
    EXPECT_EQ(c.last_minute_batches(), 8);
    std::vector<std::string> keys;
    for (const auto& q : server_.queries())
        keys.push_back(q.key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"分钟k:600519:2025022*", "分钟k:600519:2025023*", "分钟k:600519:2025030*",
                                        "分钟k:600519:2025031*", "分钟k:600519:2025032*", "分钟k:600519:2025033*",
                                        "分钟k:600519:2025040*", "分钟k:600519:2025041*"}));
    ASSERT_FALSE(minutes.empty());
    EXPECT_EQ(minutes.size() % 241, 0u);
    EXPECT_EQ(minutes.front().date, 20250226093000);
    EXPECT_EQ(minutes.back().date, 20250411150000);
    EXPECT_TRUE(std::is_sorted(minutes.begin(), minutes.end(),
                               [](const BarRecord& a, const BarRecord& b) { return a.date < b.date; }));
    EXPECT_EQ(c.source_log().back().start, "20250226");
    EXPECT_EQ(c.source_log().back().level, "1分钟");

    const BarList five = c.get_one("600519", "20250102", "20250102", "5m");
    EXPECT_EQ(c.last_minute_batches(), 1);
    ASSERT_EQ(five.size(), 48u);
    EXPECT_EQ(five.front().date, 20250102093500);
    EXPECT_EQ(five.back().date, 20250102150000);
}

TEST_F(TickvaultClientTest, MinuteWindowsWithFailedBatchesAreNotKept)
{
    std::atomic<bool> fail_march{true};
    server_.set_script([&](const TickvaultQueryParts& q, TestReply& reply) {
        if (fail_march && q.key.find(":202503") != std::string::npos) {
            reply = TestReply::text("down", 502, "Bad Gateway");
            return true;
        }
        return false;
    });
    TickvaultClient c = client();
    const SharedBars partial = c._fetch_minute_1m("600519", "20250225", "20250305");
    EXPECT_EQ(c.tickvault_last_error(), "tickvault http 502");
    fail_march = false;
    const SharedBars whole = c._fetch_minute_1m("600519", "20250225", "20250305");
    EXPECT_GT(whole->size(), partial->size());
    EXPECT_EQ(c._fetch_minute_1m("600519", "20250225", "20250305"), whole) << "a whole window is kept";
    c.reset_source_stats();
    EXPECT_EQ(c._fetch_minute_1m("600519", "20250225", "20250305"), whole);
    c.set_base("127.0.0.1", server_.port());
    EXPECT_NE(c._fetch_minute_1m("600519", "20250225", "20250305"), whole) << "a new server is asked again";
}

// A stopped run does not wait for the rest of a long window, and a window
// cut short is not kept; a window of over 50,000 bars is not kept either.
TEST_F(TickvaultClientTest, AStopCutsAWindowShortAndLongWindowsAreNotKept)
{
    TickvaultClient c = client();
    std::atomic<bool> stop{true};
    c.set_stop_test([&stop] { return stop.load(); });
    c._fetch_minute_1m("600519", "20250102", "20251231");
    const int batches = c.last_minute_batches();
    EXPECT_LT(server_.queries().size(), static_cast<std::size_t>(batches));
    EXPECT_LE(server_.queries().size(), 2 * FetchPool::shared().thread_count());

    stop = false;
    const SharedBars year = c._fetch_minute_1m("600519", "20250102", "20251231");
    EXPECT_GT(year->size(), 50000u);
    EXPECT_NE(c._fetch_minute_1m("600519", "20250102", "20251231"), year) << "asked again, not held";
}

// Without a chosen level the probe fetches every code's minutes to judge
// them; the run keeps those bars instead of asking for them again, and
// still lists them among its sources.
TEST_F(TickvaultClientTest, ARunWithoutAChosenLevelAsksForEachMinuteBatchOnce)
{
    set_default_cache_dir(""); // every fetch reaches the server
    TickvaultClient c = client();
    // Over 50,000 bars a code: too long for the client to keep.
    const nlohmann::ordered_json config{
        {"codes", "600519 000001"}, {"start", "20250102"}, {"end", "20251031"}, {"freq", ""}};
    const BacktestResult run = run_grid(c, config);
    const auto& result = run.record();
    ASSERT_FALSE(result.contains("error")) << result.dump();
    EXPECT_EQ(result["gran"], "1m");
    std::map<std::string, int> asked;
    for (const auto& q : server_.queries())
        if (q.key.rfind("分钟k:", 0) == 0)
            ++asked[q.key];
    EXPECT_EQ(asked.size(), 2u * 40u) << "forty ten-day batches of each code";
    for (const auto& [key, times] : asked)
        EXPECT_EQ(times, 1) << key;
    std::set<std::string> minute_codes;
    for (const SourceLogEntry& entry : c.source_log())
        if (entry.level == "1分钟")
            minute_codes.insert(entry.code);
    EXPECT_EQ(minute_codes, (std::set<std::string>{"600519", "000001"}));
}

} // namespace
} // namespace brindle::bt
