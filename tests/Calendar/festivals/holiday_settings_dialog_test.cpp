// The holiday update settings dialog: the stored choice, the state lines and
// the hand-started update, which runs on its own thread through the real
// holiday manager and sources with a scripted transport.
#include <gtest/gtest.h>

#include "Calendar/core/live_threads.h"
#include "Calendar/festivals/festival_dialogs.h"
#include "Calendar/festivals/holiday_manual_update.h"
#include "Calendar/festivals/holiday_settings_dialog.h"
#include "festival_test_host.h"
#include "holiday_sources/holiday_settings_file.h"
#include "holiday_sources/online_holiday_sources.h"
#include "support_net/faulty_replies.h"
#include "support/holiday_services_at.h"
#include "support_net/test_http_server.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <condition_variable>

namespace brindle {
namespace {

using test::DialogScript;
using test::FakeFestivalHost;
namespace hs = holiday_sources;

// A transport that holds every request until opened, and notes the thread
// each request ran on. Years answer with a day off on 31 December.
struct GatedTransport {
    std::mutex lock;
    std::condition_variable cv;
    bool open = false;
    bool fail = false;
    std::vector<QString> urls;
    std::vector<QString> threads;
    std::vector<bool> on_gui_thread;
    QThread* gui = QThread::currentThread();

    HttpGet getter()
    {
        return [this](const QString& url, double, MonotonicDeadline, int, const QString&) -> QString {
            std::unique_lock<std::mutex> guard(lock);
            urls.push_back(url);
            threads.push_back(QThread::currentThread()->objectName());
            on_gui_thread.push_back(QThread::currentThread() == gui);
            cv.wait(guard, [this] { return open; });
            if (fail)
                throw std::runtime_error("connection refused");
            return QStringLiteral(R"({"holiday": {"12-31": {"holiday": true}}})");
        };
    }
    void release()
    {
        std::lock_guard<std::mutex> guard(lock);
        open = true;
        cv.notify_all();
    }
    size_t requests()
    {
        std::lock_guard<std::mutex> guard(lock);
        return urls.size();
    }
};

HolidaySettingsDialog* settings_dialog(QDialog& d)
{
    auto* s = dynamic_cast<HolidaySettingsDialog*>(&d);
    EXPECT_NE(s, nullptr);
    return s;
}

class HolidaySettingsDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hs::set_data_dir(QString());
        host_.holidays_ = std::make_shared<HolidayManager>(HolidayManager::RefreshCallback(),
                                                           std::make_shared<OnlineHolidaySources>(), net_.getter());
    }
    void TearDown() override
    {
        net_.release();
        _wait_all_live_threads(5000, 10000);
        QCoreApplication::sendPostedEvents();
        hs::set_data_dir(QString());
    }

    // Opens the dialog through its entry and runs `inside` while it is open.
    void with_dialog(std::function<void(HolidaySettingsDialog&)> inside)
    {
        script_.then([inside](QDialog& d) {
            if (auto* s = settings_dialog(d))
                inside(*s);
            d.accept();
        });
        dialogs_.open_holiday_settings(nullptr);
        host_.run_deferred();
        EXPECT_FALSE(dialogs_.holiday_settings_open());
    }

    static bool wait_for_progress(HolidaySettingsDialog& s, const QString& prefix)
    {
        return QTest::qWaitFor([&] { return s.widgets().progress->text().startsWith(prefix); }, 20000);
    }

    FakeFestivalHost host_;
    GatedTransport net_;
    FestivalDialogs dialogs_{host_};
    DialogScript script_;
};

TEST_F(HolidaySettingsDialogTest, AFreshRecordIsShownWithItsDefaults)
{
    with_dialog([this](HolidaySettingsDialog& s) {
        EXPECT_EQ(s.windowTitle(), "法定假日更新设置");
        EXPECT_EQ(s.size(), QSize(620, 460));
        EXPECT_EQ(s.parentWidget(), &host_.window_);
        EXPECT_EQ(s.widgets().auto_combo->count(), 4);
        EXPECT_EQ(s.widgets().auto_combo->currentData().toString(), "monthly");
        EXPECT_EQ(s.widgets().src_combo->count(), 6);
        EXPECT_EQ(s.widgets().src_combo->currentData().toString(), "auto");
        EXPECT_EQ(s.widgets().state->text(),
                  "上次更新：从未更新\n数据源：—\n结果：尚未更新\n自动节奏：每月首次启动程序更新（默认，推荐）");
        EXPECT_TRUE(s.widgets().note->text().startsWith("数据源说明："));
        EXPECT_TRUE(s.widgets().progress->text().isEmpty());
    });
}

TEST_F(HolidaySettingsDialogTest, SaveStoresOnlyTheTwoChoices)
{
    ASSERT_TRUE(hs::update_settings([](hs::SettingsRecord& r) {
        r["auto"] = "off";
        r["last_update"] = "2026-01-02 03:04:05";
        r["last_result"] = 17;
    }));
    QString title;
    with_dialog([&](HolidaySettingsDialog& s) {
        EXPECT_EQ(s.widgets().auto_combo->currentData().toString(), "off");
        EXPECT_TRUE(s.widgets().state->text().contains("结果：17"));
        s.widgets().auto_combo->setCurrentIndex(s.widgets().auto_combo->findData("weekly"));
        s.widgets().src_combo->setCurrentIndex(s.widgets().src_combo->findData("nager"));
        script_.then([&](QDialog& d) {
            title = d.windowTitle();
            EXPECT_EQ(dynamic_cast<QMessageBox&>(d).text(), "法定假日更新设置已保存并立即生效。");
            d.accept();
        });
        s.widgets().save_btn->click();
        EXPECT_TRUE(s.widgets().state->text().endsWith("自动节奏：每周首次启动程序更新"));
    });
    EXPECT_EQ(title, "已保存");
    const hs::SettingsRecord cfg = hs::load_settings();
    EXPECT_EQ(cfg["auto"], "weekly");
    EXPECT_EQ(cfg["source"], "nager");
    EXPECT_EQ(cfg["last_update"], "2026-01-02 03:04:05");
    EXPECT_EQ(cfg["last_result"], 17);
}

TEST_F(HolidaySettingsDialogTest, AFailedSaveIsNotReportedAsSaved)
{
    test::write_bytes(host_.data_.file("blocker"), "x");
    hs::set_data_dir(host_.data_.file("blocker/sub"));
    QString title;
    with_dialog([&](HolidaySettingsDialog& s) {
        script_.then([&](QDialog& d) {
            title = d.windowTitle();
            d.accept();
        });
        s.widgets().save_btn->click();
        // Nor does a hand-started update run with a choice that was not stored.
        s.widgets().manual_btn->click();
        EXPECT_TRUE(s.widgets().manual_btn->isEnabled());
        EXPECT_TRUE(s.widgets().progress->text().startsWith("更新失败："));
    });
    EXPECT_EQ(title, "保存失败");
    EXPECT_EQ(net_.requests(), 0u);
}

TEST_F(HolidaySettingsDialogTest, AHandStartedUpdateRunsOffTheGuiThreadOnceAtATime)
{
    with_dialog([&](HolidaySettingsDialog& s) {
        s.widgets().src_combo->setCurrentIndex(s.widgets().src_combo->findData("tencent"));
        s.widgets().manual_btn->click();
        // The choice on screen is stored before anything is fetched.
        EXPECT_EQ(hs::load_settings()["source"], "tencent");
        EXPECT_FALSE(s.widgets().manual_btn->isEnabled());
        EXPECT_EQ(s.widgets().progress->text(), "正在联网更新法定假日（当年 + 次年）…");
        EXPECT_FALSE(s.widgets().cancel_btn->isHidden());
        ASSERT_TRUE(QTest::qWaitFor([&] { return net_.requests() == 1; }, 20000));
        // The window keeps handling events while the request hangs, and a
        // second start is refused.
        s.widgets().manual_btn->setEnabled(true);
        s.widgets().manual_btn->click();
        EXPECT_EQ(dialogs_.manual_update().current_run(), 1);
        net_.release();
        ASSERT_TRUE(wait_for_progress(s, "更新完成"));
        EXPECT_EQ(s.widgets().progress->text(), "更新完成（数据有变化，已刷新日历）");
        EXPECT_TRUE(s.widgets().manual_btn->isEnabled());
        EXPECT_TRUE(s.widgets().state->text().contains("数据源：腾讯/Timor · 节假日 API（免 key）"));
        EXPECT_TRUE(s.widgets().state->text().contains("结果：更新成功"));
    });
    EXPECT_EQ(host_.redraws_, 1);
    const int year = QDate::currentDate().year();
    EXPECT_EQ(host_.holidays_->get_holiday_type(QStringLiteral("%1-12-31").arg(year + 1)), QString("休"));
    ASSERT_EQ(net_.urls.size(), 2u);
    for (size_t i = 0; i < net_.urls.size(); ++i) {
        EXPECT_FALSE(net_.on_gui_thread[i]);
        EXPECT_EQ(net_.threads[i], "holiday-manual");
    }
}

// Every source fails the same way: the line names that cause as the
// start-up refresh does, and the state lines are this run's.
TEST_F(HolidaySettingsDialogTest, NoSourceAnsweringSaysWhyAndEndsWithoutARedraw)
{
    testnet::TestHttpServer server;
    host_.holidays_ = test::holiday_manager_at(QString::fromStdString(server.url("")));
    ASSERT_TRUE(hs::update_settings([](hs::SettingsRecord& r) { r["last_source"] = "上一次的数据源"; }));
    for (const char* name : {"status", "cut"}) {
        SCOPED_TRACE(name);
        const testnet::ServerFault& fault = *testnet::server_fault(name);
        server.set_handler([&fault](const testnet::TestRequest&) { return fault.reply; });
        with_dialog([&](HolidaySettingsDialog& s) {
            s.widgets().manual_btn->click();
            ASSERT_TRUE(wait_for_progress(s, "更新失败"));
            EXPECT_EQ(s.widgets().progress->text(),
                      QStringLiteral("更新失败：未能连接任何节假日数据源：%1（已保留本地缓存）")
                          .arg(QString::fromStdString(fault.cause)));
            EXPECT_TRUE(s.widgets().manual_btn->isEnabled());
            const QString state = s.widgets().state->text();
            EXPECT_TRUE(state.contains("数据源：自动选择（推荐，失败自动切换其它源）\n")) << state.toStdString();
            EXPECT_TRUE(state.contains("结果：所选数据源暂不可用，已保留本地缓存与内置数据")) << state.toStdString();
        });
    }
    EXPECT_EQ(host_.redraws_, 0);
}

// With the offline source nothing is fetched and nothing fails: the run ends
// as done, and every line says the same: this source, nothing asked of the
// network (not the previous run's source, not "unavailable").
TEST_F(HolidaySettingsDialogTest, TheOfflineSourceSaysNothingWasFetchedOnEveryLine)
{
    ASSERT_TRUE(hs::update_settings([](hs::SettingsRecord& r) {
        r["last_source"] = "上一次的数据源";
        r["last_result"] = "更新成功";
    }));
    with_dialog([&](HolidaySettingsDialog& s) {
        s.widgets().src_combo->setCurrentIndex(s.widgets().src_combo->findData("local"));
        s.widgets().manual_btn->click();
        ASSERT_TRUE(wait_for_progress(s, "更新"));
        EXPECT_EQ(s.widgets().progress->text(), "更新完成（数据无变化）：所选数据源不联网，未获取新数据");
        EXPECT_TRUE(s.widgets().manual_btn->isEnabled());
        const QString state = s.widgets().state->text();
        EXPECT_TRUE(state.contains("数据源：仅本地缓存 / 内置数据（不联网）\n")) << state.toStdString();
        EXPECT_TRUE(state.contains("结果：所选数据源不联网，未获取新数据\n")) << state.toStdString();
    });
    EXPECT_EQ(net_.requests(), 0u);
    EXPECT_EQ(host_.redraws_, 0);
}

// A holiday server that accepts and never answers: the wait shows its
// seconds, and 取消 ends it soon, writing nothing (neither the holiday map
// nor the settings) and saying so.
TEST_F(HolidaySettingsDialogTest, AWaitOnASilentServerShowsItsSecondsAndIsCancelledWritingNothing)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    std::vector<QTcpSocket*> held; // accepted and never answered
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection())
            held.push_back(socket);
    });
    host_.holidays_ = test::holiday_manager_at(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
    ASSERT_TRUE(hs::update_settings([](hs::SettingsRecord& r) { r["last_result"] = "上一次的结果"; }));
    with_dialog([&](HolidaySettingsDialog& s) {
        EXPECT_TRUE(s.widgets().cancel_btn->isHidden());
        s.widgets().manual_btn->click();
        const QByteArray settings = test::read_bytes(hs::settings_file());
        EXPECT_FALSE(s.widgets().cancel_btn->isHidden());
        EXPECT_TRUE(s.widgets().cancel_btn->isEnabled());
        // The line shows the seconds at each tick of its timer: a tick late
        // on a loaded machine goes from 1 straight to 3.
        const QRegularExpression waited(QStringLiteral("（已等待 (\\d+) 秒）"));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QRegularExpressionMatch m = waited.match(s.widgets().progress->text());
                return m.hasMatch() && m.captured(1).toInt() >= 2;
            },
            20000));
        EXPECT_TRUE(s.widgets().progress->text().startsWith("正在联网更新法定假日（当年 + 次年）…"));
        EXPECT_FALSE(held.empty());
        s.widgets().cancel_btn->click();
        EXPECT_FALSE(s.widgets().cancel_btn->isEnabled());
        ASSERT_TRUE(wait_for_progress(s, "已取消"));
        EXPECT_EQ(s.widgets().progress->text(), "已取消更新，未写入任何数据（已保留本地缓存）");
        EXPECT_TRUE(s.widgets().manual_btn->isEnabled());
        EXPECT_TRUE(s.widgets().cancel_btn->isHidden());
        EXPECT_TRUE(s.widgets().state->text().contains("结果：上一次的结果"))
            << s.widgets().state->text().toStdString();
        EXPECT_EQ(test::read_bytes(hs::settings_file()), settings);
    });
    EXPECT_FALSE(QFile::exists(host_.data_.file("holidays.json")));
    EXPECT_EQ(host_.redraws_, 0);
}

TEST_F(HolidaySettingsDialogTest, AFailingRefreshIsReported)
{
    host_.holidays_.reset();
    with_dialog([&](HolidaySettingsDialog& s) {
        s.widgets().manual_btn->click();
        ASSERT_TRUE(wait_for_progress(s, "更新失败"));
        EXPECT_EQ(s.widgets().progress->text(), "更新失败：节假日管理器不可用（已保留本地缓存）");
        EXPECT_TRUE(s.widgets().manual_btn->isEnabled());
    });
}

TEST_F(HolidaySettingsDialogTest, ARunOutlivesItsWindowAndTheNextWindowWaitsForIt)
{
    with_dialog([&](HolidaySettingsDialog& s) { s.widgets().manual_btn->click(); }); // closed at once
    ASSERT_TRUE(dialogs_.manual_update().running());
    with_dialog([&](HolidaySettingsDialog& s) {
        EXPECT_FALSE(s.widgets().manual_btn->isEnabled());
        EXPECT_TRUE(s.widgets().progress->text().startsWith("正在联网更新法定假日（当年 + 次年）…"));
        net_.release();
        ASSERT_TRUE(wait_for_progress(s, "更新完成"));
        EXPECT_TRUE(s.widgets().manual_btn->isEnabled());
    });
    EXPECT_EQ(dialogs_.manual_update().current_run(), 1);
    EXPECT_EQ(host_.redraws_, 1);
}

TEST_F(HolidaySettingsDialogTest, EntryOpensOneWindowAndFallsBackToTheMainWindow)
{
    dialogs_.open_holiday_settings(nullptr);
    dialogs_.open_holiday_settings(nullptr);
    EXPECT_EQ(host_.pending_.size(), 1u);
    script_.then([&](QDialog& d) {
        EXPECT_EQ(d.parentWidget(), &host_.window_);
        d.accept();
    });
    host_.run_deferred();
    EXPECT_EQ(script_.opened_, 1);

    // The asking window is gone by the time the build runs.
    auto* asker = new QWidget();
    dialogs_.open_holiday_settings(asker);
    delete asker;
    script_.then([&](QDialog& d) {
        EXPECT_EQ(d.parentWidget(), &host_.window_);
        d.accept();
    });
    host_.run_deferred();

    // The queue refuses (the window is closing): built at once.
    host_.refuse_defer_ = true;
    script_.then([](QDialog& d) { d.accept(); });
    dialogs_.open_holiday_settings(nullptr);
    EXPECT_EQ(script_.opened_, 3);
    EXPECT_FALSE(dialogs_.holiday_settings_open());
}

TEST(HolidayManualUpdate, AnErrorWithoutTextReadsUnknown)
{
    HolidayManualUpdate update;
    QSignalSpy spy(&update, &HolidayManualUpdate::finished);
    const int run =
        update.start([](const HolidayManualUpdate::CancelTest&) -> HolidayManualUpdate::Outcome { throw 42; });
    EXPECT_EQ(run, 1);
    EXPECT_EQ(update.start([](const HolidayManualUpdate::CancelTest&) { return HolidayManualUpdate::Outcome(); }),
              0); // still running
    ASSERT_TRUE(spy.wait(20000));
    EXPECT_EQ(spy.at(0).at(0).toInt(), 1);
    EXPECT_EQ(spy.at(0).at(1).value<HolidayManualUpdate::End>(), HolidayManualUpdate::End::Failed);
    EXPECT_EQ(spy.at(0).at(3).toString(), "未知错误");
    EXPECT_FALSE(update.running());
    _wait_all_live_threads(5000, 10000);
}

} // namespace
} // namespace brindle
