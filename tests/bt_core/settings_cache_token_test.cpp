#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include <nlohmann/json.hpp>

#include "Calendar/core/data_paths.h"
#include "bt_core/download_token.h"
#include "bt_core/engine_clock.h"
#include "bt_core/engine_settings.h"
#include "bt_core/response_cache.h"
#include "support_net/test_http_server.h"
#include "support_net/trusted_test_pki.h"

namespace brindle::bt {
namespace {

using testnet::TestHttpServer;
using testnet::TestReply;
using testnet::TestRequest;
using Env = std::map<std::string, std::string>;

EnvReader env_of(Env values)
{
    return [values](const char* name) -> std::optional<std::string> {
        const auto it = values.find(name);
        if (it == values.end())
            return std::nullopt;
        return it->second;
    };
}

// A fixed engine clock for one test.
class FixedClock {
public:
    explicit FixedClock(double now)
    {
        now_ = now;
        set_engine_clock([this] { return now_.load(); }, [](double) {});
    }
    ~FixedClock() { set_engine_clock({}, {}); }
    void set(double now) { now_ = now; }

private:
    std::atomic<double> now_;
};

TEST(EngineSettings, ReadFromTheEnvironment)
{
    const EngineSettings plain = read_engine_settings(env_of({{"TICKVAULT_PORT", " 7899 "},
                                                              {"TICKVAULT_URL", "https://x.test/tickvault///"},
                                                              {"TICKVAULT_HOST", " 10.0.0.1"}}));
    EXPECT_EQ(plain.port, 7899);
    EXPECT_EQ(plain.url, "https://x.test/tickvault");
    EXPECT_EQ(plain.host, " 10.0.0.1");
    EXPECT_EQ(read_engine_settings(env_of({{"TICKVAULT_URL", "///"}})).url, "");
    EXPECT_EQ(read_engine_settings(env_of({})).port, 7899);
    EXPECT_THROW(read_engine_settings(env_of({{"TICKVAULT_PORT", "78a9"}})), std::invalid_argument);
    EXPECT_THROW(read_engine_settings(env_of({{"TICKVAULT_PORT", ""}})), std::invalid_argument);

    // A bad port makes the engine absent; the program goes on.
    EXPECT_FALSE(reload_engine(env_of({{"TICKVAULT_PORT", "78a9"}})));
    EXPECT_THROW(engine_settings(), std::runtime_error);
    EXPECT_TRUE(reload_engine(env_of({{"TICKVAULT_HOST", "127.0.0.1"}})));
    EXPECT_EQ(engine_settings().host, "127.0.0.1");
}

class ResponseCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        folder_ = dir_.filePath("cache/tickvault_cache").toStdString();
        set_default_cache_dir(folder_);
    }
    void TearDown() override { set_default_cache_dir({}); }

    QString entry_file(const std::string& url) const
    {
        return QString::fromStdString(folder_) + "/" + QString::fromStdString(_cache_key(url)) + ".sc";
    }
    void write_entry(const std::string& url, const QByteArray& bytes) const
    {
        QFile file(entry_file(url));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray expiry_bytes(double expiry)
    {
        QByteArray out(8, '\0');
        std::memcpy(out.data(), &expiry, 8); // the test host is little-endian
        return out;
    }

    QTemporaryDir dir_;
    std::string folder_;
};

TEST_F(ResponseCacheTest, EntriesLiveSevenDays)
{
    FixedClock clock(1.7e9);
    const std::string url = "https://tv.test/tickvault?cmd=get&table=%E6%97%A5k%3A600519&json=1";
    EXPECT_FALSE(_cache_get(url));
    _cache_put(url, "");
    EXPECT_FALSE(QFileInfo::exists(entry_file(url)));
    _cache_put(url, "body\0bytes");
    EXPECT_EQ(_cache_get(url), std::optional<std::string>("body"));
    EXPECT_FALSE(_cache_get(url + "x"));

    // The file name is the sha1sum of the URL.
    QProcess sha1;
    sha1.start(QStringLiteral("sha1sum"));
    ASSERT_TRUE(sha1.waitForStarted());
    sha1.write(QByteArray::fromStdString(url));
    sha1.closeWriteChannel();
    ASSERT_TRUE(sha1.waitForFinished());
    EXPECT_EQ(QString::fromUtf8(sha1.readAllStandardOutput()).left(40).toStdString(), _cache_key(url));

    clock.set(1.7e9 + 604800.0);
    EXPECT_TRUE(_cache_get(url)) << "an expiry equal to now is still fresh";
    clock.set(1.7e9 + 604800.5);
    EXPECT_FALSE(_cache_get(url));
    EXPECT_FALSE(QFileInfo::exists(entry_file(url))) << "an expired entry is deleted";
}

TEST_F(ResponseCacheTest, ShortEmptyAndMissingFolder)
{
    FixedClock clock(1.7e9);
    _cache_put("u", "x");
    write_entry("short", QByteArray(7, 'a'));
    EXPECT_FALSE(_cache_get("short"));
    EXPECT_TRUE(QFileInfo::exists(entry_file("short"))) << "a short entry is left alone";
    write_entry("empty", expiry_bytes(1.7e9 + 10));
    EXPECT_EQ(_cache_get("empty"), std::optional<std::string>(""));

    ASSERT_TRUE(QDir(QString::fromStdString(folder_)).removeRecursively());
    EXPECT_FALSE(_cache_get("u"));
    EXPECT_TRUE(QFileInfo(QString::fromStdString(folder_)).isDir()) << "a lookup recreates the folder";
    _cache_put("u", "again");
    EXPECT_EQ(_cache_get("u"), std::optional<std::string>("again"));

    set_default_cache_dir({});
    EXPECT_FALSE(_cache_get("u"));
    EXPECT_FALSE(_cache_path("u"));
}

// Writers replace entries while readers read them: a reader sees a whole
// entry of one writer or a miss, never a mix or a cut body.
TEST_F(ResponseCacheTest, ConcurrentWritersNeverTearAnEntry)
{
    const std::string url = "https://tv.test/shared";
    std::atomic<int> torn{0};
    std::atomic<int> hits{0};
    // One whole entry before the race, so readers always have something to read
    // however the threads are scheduled.
    _cache_put(url, std::string(20000, 'A'));
    std::vector<std::thread> threads;
    for (int t = 0; t < 64; ++t) {
        threads.emplace_back([&, t] {
            const std::string mine(20000 + t * 100, static_cast<char>('A' + t % 26));
            for (int i = 0; i < 20; ++i) {
                if (t % 2 == 0) {
                    _cache_put(url, mine);
                } else if (const auto body = _cache_get(url)) {
                    ++hits;
                    const bool whole = !body->empty() && body->size() >= 20000 && (body->size() - 20000) % 100 == 0
                        && body->find_first_not_of((*body)[0]) == std::string::npos
                        && static_cast<int>((body->size() - 20000) / 100) % 26 == (*body)[0] - 'A';
                    if (!whole)
                        ++torn;
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(hits.load(), 0);
    const QStringList left = QDir(QString::fromStdString(folder_)).entryList(QDir::Files);
    EXPECT_EQ(left.size(), 1) << "no temporary files stay behind";
}

class TokenTest : public ::testing::Test {
protected:
    void SetUp() override { set_tickvault_token("", 0); }
    void TearDown() override
    {
        set_tickvault_token("", 0);
        reload_engine(env_of({}));
    }
    static QString token_file() { return QString::fromStdString(_qx_token_path()); }
    static void write_token_file(const QByteArray& bytes)
    {
        QFile file(token_file());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
};

TEST_F(TokenTest, FileRoundTripAndExpiry)
{
    FixedClock clock(1000.0);
    EXPECT_EQ(set_tickvault_token("  abc  ", 2000, "user"), "abc");
    EXPECT_EQ(get_tickvault_token(), "abc");
    QFile file(token_file());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), R"({"token": "abc", "exp": 2000, "account": "user"})");
    struct stat info { };
    ASSERT_EQ(::stat(token_file().toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(_qx_token_load(), std::make_pair(std::string("abc"), std::string("user")));
    EXPECT_EQ(_tickvault_auth_headers(), (HeaderList{{"X-QX-Token", "abc"}}));

    clock.set(2000.0);
    EXPECT_EQ(_qx_token_load(), std::make_pair(std::string(), std::string())) << "exp == now is expired";
    EXPECT_TRUE(QFileInfo::exists(token_file()));
    EXPECT_TRUE(reload_engine(env_of({})));
    EXPECT_EQ(get_tickvault_token(), "") << "an expired token is not restored";

    write_token_file(R"({"token": "old", "exp": 0})");
    EXPECT_TRUE(reload_engine(env_of({})));
    EXPECT_EQ(get_tickvault_token(), "old") << "exp 0 never expires";

    for (const char* bad : {"[1, 2]", "{not json", R"({"token": "x", "exp": "soon"})"}) {
        write_token_file(bad);
        EXPECT_EQ(_qx_token_load().first, "") << bad;
    }

    EXPECT_EQ(set_tickvault_token("   ", 0), "");
    EXPECT_FALSE(QFileInfo::exists(token_file()));
    EXPECT_TRUE(_tickvault_auth_headers().empty());
    EXPECT_EQ(set_tickvault_token("", 0), "") << "clearing without a file is fine";
    EXPECT_FALSE(_qx_token_save("t", "soon", ""));
}

TEST_F(TokenTest, ATokenFileThatCannotBeReadIsKeptAsideBeforeANewOneIsSaved)
{
    const QDir folder = QFileInfo(token_file()).absoluteDir();
    const auto copies = [&folder] {
        return folder.entryList({QStringLiteral(".qx_token.corrupt-*")}, QDir::Files | QDir::Hidden);
    };
    for (const QString& old : copies())
        QFile::remove(folder.filePath(old));
    const QByteArray big = R"({"token": "big", "exp": 0})" + QByteArray(1 << 20, ' ');
    for (const QByteArray& bad : {QByteArray("{not json"), big}) {
        write_token_file(bad);
        EXPECT_EQ(_qx_token_load().first, "") << "not read";
        EXPECT_EQ(set_tickvault_token("fresh", 0), "fresh");
        EXPECT_EQ(_qx_token_load().first, "fresh");
        const QStringList aside = copies();
        ASSERT_EQ(aside.size(), 1);
        QFile copy(folder.filePath(aside.first()));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), bad);
        copy.close();
        QFile::remove(copy.fileName());
    }
}

class TokenEndpointTest : public TokenTest {
protected:
    TokenEndpointTest() : server_(testnet::trusted_test_pki().valid.cert, testnet::trusted_test_pki().valid.key) { }
    void use_endpoint(const std::string& url) { reload_engine(env_of({{"TICKVAULT_TOKEN_URL", url}})); }
    void reply_with(TestReply reply)
    {
        server_.set_handler([reply](const TestRequest&) { return reply; });
    }

    TestHttpServer server_;
};

TEST_F(TokenEndpointTest, Outcomes)
{
    use_endpoint(server_.url("/qx/token.php?v=2"));
    struct Case {
        TestReply reply;
        std::pair<bool, std::string> outcome;
        std::string token_after;
    };
    const Case cases[] = {
        {TestReply::text(R"({"token": " tok1 ", "exp": 4102444800})"), {true, "ok"}, "tok1"},
        {TestReply::text(R"({"error": "bad_password"})", 403, "Forbidden"), {false, "bad_password"}, "tok1"},
        {TestReply::text("<html>oops</html>", 502, "Bad Gateway"), {false, "http_502"}, "tok1"},
        {TestReply::text(R"({"error": ""})", 401, "Unauthorized"), {false, "http_401"}, "tok1"},
        {TestReply::text(R"({"token": "  "})"), {false, "empty_token"}, "tok1"},
        {TestReply::text(R"({"token": "tok2"})"), {true, "ok"}, "tok2"},
    };
    for (const Case& c : cases) {
        reply_with(c.reply);
        EXPECT_EQ(fetch_tickvault_token(" user ", "pw "), c.outcome) << c.reply.body;
        EXPECT_EQ(get_tickvault_token(), c.token_after);
    }
    const auto requests = server_.requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/qx/token.php?v=2");
    EXPECT_EQ(requests[0].body, R"({"account": "user", "password": "pw "})");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("User-Agent"), "BrindleCalendar");
    EXPECT_EQ(_qx_token_load().first, "tok2");

    reply_with(TestReply::text("[1]"));
    const auto not_object = fetch_tickvault_token("user", "pw");
    EXPECT_FALSE(not_object.first);
    EXPECT_EQ(get_tickvault_token(), "tok2");
}

TEST_F(TokenEndpointTest, NoRequestWithoutCredentialsOrOverPlainHttp)
{
    use_endpoint(server_.url("/t"));
    EXPECT_EQ(fetch_tickvault_token("   ", "pw"), std::make_pair(false, std::string("no_credentials")));
    EXPECT_EQ(fetch_tickvault_token("user", ""), std::make_pair(false, std::string("no_credentials")));
    use_endpoint("http://tokens.example.test/qx/token.php");
    EXPECT_EQ(fetch_tickvault_token("user", "pw"), std::make_pair(false, std::string("insecure_url")));
    use_endpoint("");
    EXPECT_EQ(fetch_tickvault_token("user", "pw"), std::make_pair(false, std::string("no_credentials")));
    EXPECT_EQ(server_.request_count(), 0);

    // Loopback over plain http stays allowed for local servers.
    TestHttpServer plain;
    plain.set_handler([](const TestRequest&) { return TestReply::text(R"({"token": "local"})"); });
    use_endpoint(plain.url("/t"));
    EXPECT_EQ(fetch_tickvault_token("user", "pw"), std::make_pair(true, std::string("ok")));

    // A refused connection reports the transport's own text.
    use_endpoint("https://127.0.0.1:1/t");
    const auto refused = fetch_tickvault_token("user", "pw");
    EXPECT_FALSE(refused.first);
    EXPECT_FALSE(refused.second.empty());
    EXPECT_EQ(refused.second.find("pw"), std::string::npos);
}

} // namespace
} // namespace brindle::bt
