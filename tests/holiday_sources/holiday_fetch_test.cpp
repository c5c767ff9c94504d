// Fetching a year from the holiday services through the market layer's real
// GET, against a local HTTPS server that plays all four services.
#include <gtest/gtest.h>

#include "Calendar/core/data_file_bounds.h"
#include "Calendar/core/holiday_manager.h"
#include "Calendar/core/set_aside_listener.h"
#include "holiday_sources/holiday_fetch.h"
#include "holiday_sources/holiday_settings_file.h"
#include "holiday_sources/online_holiday_sources.h"
#include "net_ssl/host_lookup.h"
#include "support/temp_data_dir.h"
#include "support_net/test_http_server.h"
#include "support_net/trusted_test_pki.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>
#include <map>

namespace brindle::holiday_sources {
namespace {

using testnet::TestHttpServer;
using testnet::TestReply;
using testnet::TestRequest;

const std::string kTencent = "/api/holiday/year/2026";
const std::string kCdn1 = "/cdn1/gh/owner/holiday-cn@master/2026.json";
const std::string kCdn2 = "/cdn2/gh/owner/holiday-cn@master/2026.json";
const std::string kRaw = "/raw/owner/holiday-cn/master/2026.json";
const std::string kBaidu = "/portal/0123456789abcdefghijklmn/api.php?query=2026%E5%B9%B4%E8%8A%82%E5%81%87%E6%97%A5"
                           "&resource_id=6018&format=json&ie=utf-8";
const std::string kNager = "/api/v3/PublicHolidays/2026/CN";

const std::string kTencentBody = R"({"code": 0, "holiday": {
    "10-01": {"holiday": true, "name": "国庆节", "date": "2026-10-01"},
    "10-10": {"holiday": false, "name": "国庆节后补班"}}})";
const std::string kHolidayCnBody = R"({"year": 2026, "days": [
    {"name": "国庆节", "date": "2026-10-01", "isOffDay": true},
    {"name": "国庆节", "date": "2026-10-10", "isOffDay": false}]})";
const std::string kBaiduBody = R"({"status": "0", "data": [{"holiday": [{"festival": "2026-10-1",
    "list": [{"date": "2026-10-1", "status": "1"}, {"date": "2026/10/01", "status": "1"},
             {"date": "2026/10/10", "status": "2"}, {"date": "2026-10-10", "status": 0}]}]}]})";
const std::string kNagerBody =
    R"([{"date": "2026-01-01", "localName": "元旦"}, {"date": "2026-10-01", "localName": "国庆节"}])";

Json two_marks()
{
    return Json{{"2026-10-01", "休"}, {"2026-10-10", "班"}};
}

class HolidayServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        endpoints_.tencent_host = host("");
        endpoints_.holidaycn_cdn_hosts = {host("/cdn1"), host("/cdn2")};
        endpoints_.holidaycn_raw_host = host("/raw");
        endpoints_.holidaycn_owner = "owner";
        endpoints_.baidu_host = host("/portal");
        endpoints_.baidu_path_segment = "0123456789abcdefghijklmn";
        endpoints_.nager_host = host("");
        server_.set_handler([this](const TestRequest& r) {
            std::lock_guard<std::mutex> guard(lock_);
            const auto it = replies_.find(r.target);
            if (it == replies_.end())
                return TestReply::text("not found", 404, "Not Found");
            return it->second;
        });
    }

    // The server's origin followed by `prefix`: one local server plays every host.
    QString host(const std::string& prefix) const { return QString::fromStdString(server_.url(prefix)); }

    void serve(const std::string& path, const std::string& body, int status = 200)
    {
        std::lock_guard<std::mutex> guard(lock_);
        replies_[path] = TestReply::text(body, status, status == 200 ? "OK" : "Error");
    }
    void hang_up(const std::string& path)
    {
        TestReply r;
        r.action = TestReply::Action::close;
        std::lock_guard<std::mutex> guard(lock_);
        replies_[path] = r;
    }

    YearFetch fetch(const QString& source) { return fetch_year(2026, source, holiday_http_get(), endpoints_); }

    // The paths asked for, in order, each once however often it was retried.
    std::vector<std::string> asked() const
    {
        std::vector<std::string> paths;
        for (const TestRequest& r : server_.requests()) {
            if (paths.empty() || paths.back() != r.target)
                paths.push_back(r.target);
        }
        return paths;
    }

    TestHttpServer server_{testnet::trusted_test_pki().valid.cert, testnet::trusted_test_pki().valid.key};
    HolidayEndpoints endpoints_;
    std::mutex lock_;
    std::map<std::string, TestReply> replies_;
};

TEST_F(HolidayServices, EachSourceReadsItsOwnFormat)
{
    serve(kTencent, kTencentBody);
    serve(kCdn1, kHolidayCnBody);
    serve(kBaidu, kBaiduBody);
    serve(kNager, kNagerBody);
    struct Case {
        QString source;
        std::string path;
        Json marks;
    };
    const Case cases[] = {
        {"tencent", kTencent, two_marks()},
        {"holidaycn", kCdn1, two_marks()},
        {"baidu", kBaidu, two_marks()},
        {"nager", kNager, Json{{"2026-01-01", "休"}, {"2026-10-01", "休"}}},
    };
    for (const Case& c : cases) {
        server_.clear_log();
        const YearFetch got = fetch(c.source);
        EXPECT_EQ(got.source, c.source);
        EXPECT_EQ(got.marks, c.marks) << c.source.toStdString();
        EXPECT_EQ(asked(), std::vector<std::string>{c.path});
    }
}

TEST_F(HolidayServices, HostileRepliesKeepOnlyDatesOfTheYearWithAMark)
{
    serve(kTencent, R"({"holiday": {
        "10-01": {"holiday": true},
        "x": {"holiday": true, "date": "../../holidays.json"},
        "y": {"holiday": true, "date": "2025-10-01"},
        "z": {"holiday": false, "date": "2026-02-30"},
        "w": {"holiday": true, "date": "<script>alert(1)</script>"},
        "v": {"holiday": "休", "date": "2026-10-02"}}})");
    const YearFetch got = fetch("tencent");
    EXPECT_EQ(got.source, "tencent");
    EXPECT_EQ(got.marks, (Json{{"2026-10-01", "休"}}));

    serve(kNager, R"([{"date": "2027-01-01"}, {"date": "2026-00-01"}, {"date": "hello world!"}])");
    const YearFetch none = fetch("nager");
    EXPECT_TRUE(none.marks.empty());
    EXPECT_EQ(none.source, "");
}

TEST_F(HolidayServices, EmptyOrMalformedRepliesGiveNothing)
{
    for (const std::string& body :
         {std::string(""), std::string("{}"), std::string("null"), std::string("<html>维护中</html>"),
          std::string("{\"holiday\": [1,2]}"), std::string("{\"days\": \"x\"}"), std::string("[[[[[[[[[[")}) {
        for (const std::string& path : {kTencent, kCdn1, kCdn2, kRaw, kBaidu, kNager})
            serve(path, body);
        for (const QString source : {"tencent", "holidaycn", "baidu", "nager", "auto"}) {
            const YearFetch got = fetch(source);
            EXPECT_TRUE(got.marks.empty()) << source.toStdString() << " " << body;
            EXPECT_EQ(got.source, "");
        }
    }
}

TEST_F(HolidayServices, AutoFallsThroughInItsOwnOrder)
{
    serve(kTencent, "busy", 503);
    hang_up(kCdn1);
    serve(kCdn2, kHolidayCnBody);
    serve(kBaidu, kBaiduBody);
    serve(kNager, kNagerBody);
    const YearFetch got = fetch("auto");
    EXPECT_EQ(got.source, "holidaycn");
    EXPECT_EQ(got.marks, two_marks());
    EXPECT_EQ(asked(), (std::vector<std::string>{kTencent, kCdn1, kCdn2}));
}

TEST_F(HolidayServices, EverySourceFailingAsksAllOfThemOnceInOrder)
{
    serve(kTencent, "{}");
    serve(kCdn1, R"({"days": []})");
    serve(kCdn2, "gone", 404);
    serve(kRaw, R"({"days": [{"date": "2025-10-01", "isOffDay": true}]})"); // another year only
    serve(kBaidu, R"({"data": []})");
    serve(kNager, "oops", 500);
    const YearFetch got = fetch("auto");
    EXPECT_TRUE(got.marks.empty());
    EXPECT_EQ(got.source, "");
    EXPECT_EQ(asked(), (std::vector<std::string>{kTencent, kCdn1, kCdn2, kRaw, kBaidu, kNager}));

    // Only the international API is left, and it delivers.
    serve(kNager, kNagerBody);
    server_.clear_log();
    EXPECT_EQ(fetch("auto").source, "nager");
}

TEST_F(HolidayServices, LocalAsksNothingAndAnUnknownKeyMeansAuto)
{
    serve(kTencent, kTencentBody);
    const YearFetch local = fetch("local");
    EXPECT_EQ(local.source, "local");
    EXPECT_TRUE(local.marks.empty());
    EXPECT_EQ(server_.request_count(), 0);

    const YearFetch unknown = fetch("bing");
    EXPECT_EQ(unknown.source, "tencent");
    EXPECT_EQ(unknown.marks, two_marks());
}

TEST_F(HolidayServices, ASingleChosenSourceThatFailsGivesNothing)
{
    hang_up(kNager);
    serve(kTencent, kTencentBody);
    const YearFetch got = fetch("nager");
    EXPECT_TRUE(got.marks.empty());
    EXPECT_EQ(got.source, "");
    for (const TestRequest& r : server_.requests())
        EXPECT_EQ(r.target, kNager);
}

// The holiday manager over the real sources: the outcome is booked in
// holiday_settings.json, and only checked marks reach holidays.json.
class HolidayRefresh : public HolidayServices {
protected:
    void SetUp() override
    {
        HolidayServices::SetUp();
        set_data_dir(QString()); // follow the program's data folder
        sources_ = std::make_shared<OnlineHolidaySources>(endpoints_);
    }

    std::unique_ptr<HolidayManager> manager()
    {
        return std::make_unique<HolidayManager>(HolidayManager::RefreshCallback(), sources_, holiday_http_get(),
                                                [] { return QDateTime(QDate(2026, 3, 4), QTime(10, 0)); });
    }

    test::TempDataDir dir_;
    std::shared_ptr<OnlineHolidaySources> sources_;
};

TEST_F(HolidayRefresh, ADeliveringSourceIsBookedAndStored)
{
    ASSERT_TRUE(update_settings([](SettingsRecord& r) {
        r["auto"] = "weekly";
        r["source"] = "tencent";
    }));
    serve(kTencent, R"({"holiday": {"10-01": {"holiday": true}, "10-08": {"holiday": false},
                                    "q": {"holiday": true, "date": "2026-10-1"}}})");
    auto m = manager();
    EXPECT_TRUE(m->refresh_online(std::vector<int>{2026}, false));
    EXPECT_EQ(m->get_holiday_type("2026-10-08"), QString("班"));

    const SettingsRecord cfg = load_settings();
    EXPECT_EQ(cfg["auto"], "weekly");
    EXPECT_EQ(cfg["source"], "tencent");
    EXPECT_EQ(cfg["last_source"], "腾讯/Timor · 节假日 API（免 key）");
    EXPECT_EQ(cfg["last_month"], "2026-03");
    EXPECT_EQ(cfg["last_week"], "2026-W10");
    EXPECT_EQ(cfg["last_update"], "2026-03-04 10:00:00");
    EXPECT_EQ(cfg["last_result"], "更新成功（数据源：腾讯/Timor · 节假日 API（免 key）），共 1 条");
    // 2026-10-01 is already a built-in day off; only the new workday is stored.
    EXPECT_EQ(load_json(dir_.file("holidays.json")), (Json{{"2026-10-08", "班"}}));
}

TEST_F(HolidayRefresh, HostileDataStoresNothingAndIsBookedAsUnavailable)
{
    ASSERT_TRUE(update_settings([](SettingsRecord& r) {
        r["source"] = "nager";
        r["last_update"] = "2025-01-01 00:00:00";
    }));
    serve(kNager, R"([{"date": "1999-01-01"}, {"date": "\u0000\u0001"}, {"name": "x"}])");
    auto m = manager();
    EXPECT_FALSE(m->refresh_online(std::vector<int>{2026}, false));
    EXPECT_FALSE(QFile::exists(dir_.file("holidays.json")));
    const SettingsRecord cfg = load_settings();
    EXPECT_EQ(cfg["last_result"], "所选数据源暂不可用，已保留本地缓存与内置数据");
    EXPECT_EQ(cfg["last_update"], "2025-01-01 00:00:00");
    EXPECT_EQ(cfg["source"], "nager");
}

TEST_F(HolidayRefresh, LocalMakesNoRequestAndAStopRequestEndsTheRun)
{
    ASSERT_TRUE(update_settings([](SettingsRecord& r) { r["source"] = "local"; }));
    serve(kTencent, kTencentBody);
    auto m = manager();
    const HolidayRefreshReport report = m->refresh_online_run(std::vector<int>{2026, 2027}, false);
    EXPECT_FALSE(report.changed);
    EXPECT_EQ(server_.request_count(), 0);
    // Nothing was asked, so nothing failed: the record says so, beside this run's source.
    EXPECT_TRUE(report.offline);
    EXPECT_FALSE(report.reached_source);
    EXPECT_EQ(load_settings()["last_result"], "所选数据源不联网，未获取新数据");
    EXPECT_EQ(load_settings()["last_source"], "仅本地缓存 / 内置数据（不联网）");

    ASSERT_TRUE(update_settings([](SettingsRecord& r) { r["source"] = "auto"; }));
    sources_->request_stop();
    EXPECT_FALSE(m->refresh_online(std::vector<int>{2026}, false));
    EXPECT_EQ(server_.request_count(), 0);
}

// A settings file that cannot be read (garbage, or past its bound) is told
// when it is read and stays byte for byte as it is through refreshes; their
// booking holds in memory and goes into the file with the user's first
// change of a setting, the old file kept aside first.
TEST_F(HolidayRefresh, AnUnreadableSettingsFileIsToldAndKeptUntilTheUserChangesASetting)
{
    QStringList told;
    QStringList set_aside;
    set_found_unreadable_listener([&told](const QString& path) { told << path; });
    set_set_aside_listener([&set_aside](const QString& path, const QString&) { set_aside << path; });
    serve(kTencent, kTencentBody);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"garbage", QByteArray("{\"auto\": \"weekly\", garbage")},
        {"past its bound", R"({"auto": "weekly"})" + QByteArray(kDataFileMaxBytes, ' ')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDataDir dir;
        set_data_dir(dir.path());
        told.clear();
        set_aside.clear();
        test::write_bytes(settings_file(), c.bytes);
        EXPECT_EQ(load_settings(), default_settings());
        EXPECT_EQ(told, QStringList{settings_file()});

        auto m = manager();
        for (int run = 0; run < 2; ++run)
            m->refresh_online(std::vector<int>{2026}, false);
        EXPECT_EQ(test::read_bytes(settings_file()), c.bytes);
        EXPECT_TRUE(QDir(dir.path()).entryList({"holiday_settings.json.corrupt-*"}).isEmpty());
        EXPECT_TRUE(set_aside.isEmpty());
        // This run's outcome is still what the settings say.
        EXPECT_EQ(load_settings()["last_month"], "2026-03");
        EXPECT_EQ(load_settings()["last_source"], "腾讯/Timor · 节假日 API（免 key）");

        ASSERT_TRUE(update_settings([](SettingsRecord& r) { r["source"] = "baidu"; }));
        const QStringList aside = QDir(dir.path()).entryList({"holiday_settings.json.corrupt-*"});
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(test::read_bytes(QDir(dir.path()).filePath(aside.first())), c.bytes);
        const Json stored = load_json(settings_file());
        EXPECT_EQ(stored["source"], "baidu");
        EXPECT_EQ(stored["last_month"], "2026-03");
        EXPECT_EQ(told.size(), 1);
    }
    set_data_dir(QString());
    set_found_unreadable_listener({});
    set_set_aside_listener({});
}

// What a run cut short by a stop leaves: one request, nothing booked, so the
// next start still finds the update due.
class StoppedHolidayRefresh : public HolidayRefresh {
protected:
    // Runs a refresh of 2026 on a thread of its own until `started` holds,
    // stops the sources, and returns once the refresh has returned.
    void run_and_stop(const std::function<bool()>& started)
    {
        auto m = manager();
        std::atomic<bool> returned{false};
        std::thread run([&] {
            m->refresh_online(std::vector<int>{2026}, false);
            returned = true;
        });
        while (!started() && !returned)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_FALSE(returned) << "the refresh ended before it was stopped";
        sources_->request_stop();
        run.join();
    }
};

TEST_F(StoppedHolidayRefresh, AStopCutsARequestTheServerNeverAnswersShort)
{
    ASSERT_TRUE(update_settings([](SettingsRecord& r) { r["source"] = "tencent"; }));
    TestReply never;
    never.delay_ms = 600000;
    {
        std::lock_guard<std::mutex> guard(lock_);
        replies_[kTencent] = never;
    }
    const SettingsRecord before = load_settings();
    run_and_stop([&] { return server_.request_count() == 1; });
    EXPECT_EQ(server_.request_count(), 1); // not tried again after the stop
    EXPECT_EQ(load_settings(), before);
}

// The hanging lookup of a test: entered once, returns only when released.
struct HeldLookup {
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;

    void release()
    {
        std::lock_guard<std::mutex> guard(mutex);
        released = true;
        changed.notify_all();
    }
};

TEST_F(StoppedHolidayRefresh, AStopLeavesANameLookupThatNeverReturnsBehind)
{
    ASSERT_TRUE(update_settings([](SettingsRecord& r) { r["source"] = "tencent"; }));
    endpoints_.tencent_host = QStringLiteral("https://holidays.lookup-hangs.test");
    sources_ = std::make_shared<OnlineHolidaySources>(endpoints_);
    // Shared with the lookup's helper, which outlives this test.
    auto held = std::make_shared<HeldLookup>();
    set_host_lookup([held](const std::string&, int, bool, std::string& error) {
        std::unique_lock<std::mutex> lock(held->mutex);
        held->entered = true;
        held->changed.wait(lock, [&] { return held->released; });
        error = "released";
        return std::vector<std::string>();
    });
    const SettingsRecord before = load_settings();
    run_and_stop([&] {
        std::lock_guard<std::mutex> guard(held->mutex);
        return held->entered;
    });
    {
        std::lock_guard<std::mutex> guard(held->mutex);
        EXPECT_FALSE(held->released); // the refresh returned while the lookup still hangs
    }
    EXPECT_EQ(load_settings(), before);
    held->release();
    set_host_lookup({});
}

} // namespace
} // namespace brindle::holiday_sources
