#include "brindle_cloud/auto_update_watcher.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/installer_store.h"
#include "brindle_cloud/run_async.h"
#include "brindle_cloud/update_settings.h"
#include "cloud_fixture.h"
#include "fake_cloud_service.h"
#include "support_net/test_http_server.h"
#include "support_net/trusted_test_pki.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

using namespace brindle;
using namespace brindle::cloud;
using brindle::test::wait_for_cloud_workers;
using brindle::testnet::TestHttpServer;
using brindle::testnet::TestReply;
using brindle::testnet::TestRequest;

namespace {

const QString kCheckFailed = QStringLiteral("自动更新：检查失败，6 小时后再试");
constexpr int kSixHoursMs = 21600 * 1000;

class AutoUpdateWatcherTest : public test::CloudFixture {
protected:
    void SetUp() override
    {
        CloudFixture::SetUp();
        cloud_.emplace();
        installers_.emplace(testnet::trusted_test_pki().valid.cert, testnet::trusted_test_pki().valid.key);
        installers_->set_handler([this](const TestRequest&) {
            TestReply reply;
            reply.body = installer_bytes_.toStdString();
            return reply;
        });
        watcher_ = std::make_unique<AutoUpdateWatcher>(
            nullptr, [this] { return now_; },
            [this](long long lo, long long hi) {
                ++draws_;
                if (throw_on_draw_)
                    throw std::runtime_error("no randomness");
                return draw_upper_ ? hi : lo;
            });
        states_ = std::make_unique<QSignalSpy>(watcher_.get(), &AutoUpdateWatcher::state_changed);
        ready_ = std::make_unique<QSignalSpy>(watcher_.get(), &AutoUpdateWatcher::download_ready);
    }
    void TearDown() override
    {
        states_.reset();
        ready_.reset();
        if (watcher_)
            wait_for_cloud_workers(watcher_.get());
        watcher_.reset();
        installers_.reset();
        cloud_.reset();
        CloudFixture::TearDown();
    }

    Json good_record(const char* version = "1.0.3") const
    {
        return Json{
            {"version", version},
            {"installer_url", installers_->url("/setup.exe")},
            {"url", "https://example.test/download"},
            {"size", installer_bytes_.size()},
            {"sha256", QCryptographicHash::hash(installer_bytes_, QCryptographicHash::Sha256).toHex().toStdString()},
            {"note", "修复若干问题"}};
    }
    // Fires the armed time-out and waits until the watcher has handled the
    // outcome of what it started (it is armed again).
    void fire_and_settle()
    {
        ASSERT_TRUE(watcher_->pending());
        watcher_->_on_timer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return watcher_->pending() || !watcher_->started(); }, 20000));
    }
    QStringList state_texts() const
    {
        QStringList out;
        for (const QList<QVariant>& args : *states_)
            out << args.at(0).toString();
        return out;
    }
    int ver_latest_requests() const
    {
        int n = 0;
        for (const std::string& action : cloud_->actions())
            n += action == "ver_latest";
        return n;
    }

    QDateTime now_ = QDateTime(QDate(2026, 5, 6), QTime(10, 0));
    bool draw_upper_ = false;
    bool throw_on_draw_ = false;
    int draws_ = 0;
    QByteArray installer_bytes_ = QByteArray("#!/bin/sh\nexit 0\n");
    std::optional<test::FakeCloudService> cloud_;
    std::optional<TestHttpServer> installers_;
    std::unique_ptr<AutoUpdateWatcher> watcher_;
    std::unique_ptr<QSignalSpy> states_;
    std::unique_ptr<QSignalSpy> ready_;
};

TEST_F(AutoUpdateWatcherTest, ANewWatcherDoesNothing)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(watcher_->pending());
    EXPECT_EQ(watcher_->next_fire_seconds(), -1);
    EXPECT_EQ(watcher_->stage(), QStringLiteral("check"));
    EXPECT_TRUE(cloud_->actions().empty());
    EXPECT_EQ(states_->count() + ready_->count(), 0);
}

TEST_F(AutoUpdateWatcherTest, SwitchedOffItSaysSoAtEveryStart)
{
    set_auto_update_enabled(false);
    watcher_->start();
    watcher_->start();
    EXPECT_EQ(state_texts(), QStringList(2, QStringLiteral("自动更新未启用")));
    EXPECT_FALSE(watcher_->pending());
    EXPECT_EQ(watcher_->next_fire_seconds(), -1);
    EXPECT_FALSE(watcher_->started());
}

TEST_F(AutoUpdateWatcherTest, FirstCheckComes20To60SecondsAfterStartThenEverySixHours)
{
    watcher_->start();
    EXPECT_EQ(watcher_->armed_interval_ms(), 20000);
    EXPECT_EQ(draws_, 1);
    EXPECT_TRUE(watcher_->pending());
    EXPECT_GE(watcher_->next_fire_seconds(), 19);
    EXPECT_LE(watcher_->next_fire_seconds(), 20);
    watcher_->start();
    EXPECT_EQ(draws_, 1) << "a second start arms nothing";

    draw_upper_ = true;
    watcher_->reschedule();
    EXPECT_EQ(watcher_->armed_interval_ms(), 60000);

    cloud_->set_version_info(Json{{"version", "1.0.2"}, {"installer_url", "https://x/i.exe"}, {"sha256", "ab"}});
    fire_and_settle();
    EXPECT_EQ(ver_latest_requests(), 1);
    EXPECT_EQ(watcher_->armed_interval_ms(), kSixHoursMs) << "not newer: checked again in 6 hours";
    EXPECT_TRUE(state_texts().isEmpty()) << "silently";
    EXPECT_EQ(watcher_->stage(), QStringLiteral("check"));

    cloud_->set_version_info(Json{{"version", "1.0.1"}});
    fire_and_settle();
    EXPECT_EQ(watcher_->armed_interval_ms(), kSixHoursMs);
    EXPECT_TRUE(state_texts().isEmpty());
}

TEST_F(AutoUpdateWatcherTest, FailedAndMalformedChecksAreRetriedInSixHours)
{
    watcher_->start();
    const Json replies[] = {Json(nullptr), Json::object(), Json::array({1, 2}), Json("1.0.3"), Json(7)};
    for (const Json& reply : replies) {
        states_->clear();
        cloud_->set_version_info(reply);
        fire_and_settle();
        EXPECT_EQ(state_texts(), QStringList{kCheckFailed}) << reply.dump();
        EXPECT_EQ(watcher_->armed_interval_ms(), kSixHoursMs) << reply.dump();
    }
    states_->clear();
    cloud_->fail_action("ver_latest", "backend_error", 500);
    fire_and_settle();
    EXPECT_EQ(state_texts(), QStringList{kCheckFailed}) << "the error's own text is not shown";

    // Six hours after the malformed reply, a good one schedules the download.
    cloud_->clear_failures();
    cloud_->set_version_info(good_record());
    states_->clear();
    now_ = now_.addSecs(21600);
    fire_and_settle();
    EXPECT_EQ(watcher_->stage(), QStringLiteral("download"));
    EXPECT_EQ(state_texts(),
              QStringList{QStringLiteral("自动更新：发现 1.0.3，将于 05-06 16:00 自动下载（08:00-17:00 错峰）")});
}

TEST_F(AutoUpdateWatcherTest, TheDownloadMomentFollowsTheWindow)
{
    cloud_->set_version_info(good_record());
    struct Case {
        QDateTime at;
        bool upper;
        int delay_ms;
        const char* when;
    };
    const Case cases[] = {
        {QDateTime(QDate(2026, 5, 6), QTime(16, 59)), false, 5000, "05-06 16:59"},
        {QDateTime(QDate(2026, 5, 6), QTime(16, 59)), true, 59000, "05-06 16:59"},
        {QDateTime(QDate(2026, 5, 6), QTime(20, 0)), false, 12 * 3600 * 1000, "05-07 08:00"},
        {QDateTime(QDate(2026, 5, 31), QTime(20, 0)), true, (12 + 9) * 3600 * 1000 - 1000, "06-01 16:59"},
        {QDateTime(QDate(2026, 5, 6), QTime(6, 0)), false, 2 * 3600 * 1000, "05-06 08:00"},
    };
    for (const Case& c : cases) {
        now_ = c.at;
        draw_upper_ = c.upper;
        watcher_->reschedule();
        states_->clear();
        fire_and_settle();
        EXPECT_EQ(watcher_->stage(), QStringLiteral("download"));
        EXPECT_EQ(watcher_->armed_interval_ms(), c.delay_ms) << c.when;
        EXPECT_EQ(state_texts(),
                  QStringList{QStringLiteral("自动更新：发现 1.0.3，将于 %1 自动下载（08:00-17:00 错峰）")
                                  .arg(QLatin1String(c.when))});
        EXPECT_EQ(watcher_->info()["url"], installers_->url("/setup.exe")) << "the installer address was chosen";
    }
}

TEST_F(AutoUpdateWatcherTest, ANewerVersionIsDownloadedVerifiedAndAnnounced)
{
    cloud_->set_version_info(good_record());
    watcher_->start();
    fire_and_settle();
    ASSERT_EQ(watcher_->stage(), QStringLiteral("download"));
    states_->clear();
    fire_and_settle();

    const QString path = QDir(auto_update_dir()).filePath(QStringLiteral("installer-v1.0.3.exe"));
    EXPECT_EQ(state_texts(), QStringList{QStringLiteral("自动更新：1.0.3 已下载完成，等待安装")});
    ASSERT_EQ(ready_->count(), 1);
    EXPECT_EQ(ready_->at(0).at(0).toString(), path);
    EXPECT_EQ(ready_->at(0).at(1).toString(), QStringLiteral("1.0.3"));
    EXPECT_EQ(test::read_bytes(path), installer_bytes_);
    EXPECT_EQ(watcher_->stage(), QStringLiteral("check"));
    EXPECT_EQ(watcher_->armed_interval_ms(), kSixHoursMs);
}

TEST_F(AutoUpdateWatcherTest, ARecordWithoutDigestOrAddressIsNeverFetched)
{
    Json no_digest = good_record();
    no_digest.erase("sha256");
    cloud_->set_version_info(no_digest);
    watcher_->start();
    fire_and_settle();
    states_->clear();
    fire_and_settle();
    EXPECT_EQ(state_texts(),
              QStringList{
                  QStringLiteral("自动更新：下载失败（服务器未提供更新包的 SHA-256 校验值，拒绝下载），6 小时后再试")});
    EXPECT_EQ(installers_->request_count(), 0);
    EXPECT_EQ(ready_->count(), 0);
    EXPECT_EQ(watcher_->armed_interval_ms(), kSixHoursMs);

    Json archive = good_record("1.0.4");
    archive["installer_url"] = "https://example.test/setup.zip";
    archive["url"] = "ftp://example.test/setup.exe";
    cloud_->set_version_info(archive);
    states_->clear();
    fire_and_settle();
    EXPECT_EQ(state_texts(), QStringList{QStringLiteral("自动更新：发现 1.0.4，但服务器未提供安装包地址")});
    EXPECT_EQ(watcher_->stage(), QStringLiteral("check"));
    EXPECT_EQ(watcher_->armed_interval_ms(), kSixHoursMs);
}

TEST_F(AutoUpdateWatcherTest, AFailingResultHandlerStillArmsTheNextCheck)
{
    cloud_->set_version_info(good_record());
    watcher_->start();
    throw_on_draw_ = true; // the download moment cannot be drawn
    fire_and_settle();
    EXPECT_EQ(state_texts(), QStringList{kCheckFailed});
    EXPECT_EQ(watcher_->stage(), QStringLiteral("check"));
    EXPECT_EQ(watcher_->armed_interval_ms(), kSixHoursMs);

    // A failed download is retried after 6 hours as well.
    throw_on_draw_ = false;
    installers_->set_handler([](const TestRequest&) { return TestReply::text("gone", 404, "Not Found"); });
    fire_and_settle();
    states_->clear();
    fire_and_settle();
    EXPECT_EQ(state_texts(), QStringList{QStringLiteral("自动更新：下载失败（服务器返回 404），6 小时后再试")});
    EXPECT_EQ(watcher_->armed_interval_ms(), kSixHoursMs);
}

TEST_F(AutoUpdateWatcherTest, SwitchAndCloudClientAreConsultedAtEveryTimeOut)
{
    watcher_->start();
    set_component_presence(false, true, true);
    fire_and_settle();
    EXPECT_EQ(ver_latest_requests(), 0);
    EXPECT_TRUE(state_texts().isEmpty());
    EXPECT_EQ(watcher_->armed_interval_ms(), kSixHoursMs);
    restore_component_presence();

    set_auto_update_enabled(false);
    watcher_->_on_timer();
    EXPECT_EQ(state_texts(), QStringList{QStringLiteral("自动更新已关闭")});
    EXPECT_FALSE(watcher_->pending());
    EXPECT_FALSE(watcher_->started());

    states_->clear();
    watcher_->reschedule();
    EXPECT_EQ(state_texts(), QStringList{QStringLiteral("自动更新未启用")});
    EXPECT_FALSE(watcher_->pending());
    set_auto_update_enabled(true);
    watcher_->reschedule();
    EXPECT_TRUE(watcher_->pending());
    EXPECT_EQ(watcher_->armed_interval_ms(), 20000);
}

TEST_F(AutoUpdateWatcherTest, AnInstallerLeftFromAnEarlierRunIsOfferedUnlessAlreadyPrompted)
{
    QDir().mkpath(auto_update_dir());
    const QString path = QDir(auto_update_dir()).filePath(QStringLiteral("installer-v1.0.3.exe"));
    test::write_bytes(path, "x");
    test::write_bytes(QDir(auto_update_dir()).filePath(QStringLiteral("installer-v1.0.1.exe")), "x");

    for (const QString& prompted : {QString(), QStringLiteral("1.0.1"), QStringLiteral("1.0.3")}) {
        set_prompted_version(prompted);
        ready_->clear();
        watcher_->reschedule();
        if (prompted == QStringLiteral("1.0.3")) {
            EXPECT_EQ(ready_->count(), 0);
        } else {
            ASSERT_EQ(ready_->count(), 1) << prompted.toStdString();
            EXPECT_EQ(ready_->at(0).at(0).toString(), path);
            EXPECT_EQ(ready_->at(0).at(1).toString(), QStringLiteral("1.0.3"));
        }
        EXPECT_TRUE(watcher_->pending());
    }
    EXPECT_TRUE(state_texts().isEmpty());
}

} // namespace
