// The backtest page against a loopback data server that takes every request
// and never answers: while the fetch waits the status says on which server
// and for how long, then the run fails with the server's silence as its
// cause, and the whole text stands on the page (wrapped) and in the tooltip.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolTip>

#include <atomic>
#include <memory>

#include "Calendar/backtest/bt_page.h"
#include "Calendar/backtest/bt_status_text.h"
#include "bt_core/engine_clock.h"
#include "bt_core/engine_settings.h"
#include "bt_core/online_chain.h"
#include "bt_core/tickvault_client.h"
#include "support/manual_clock.h"
#include "support/still_backtest_host.h"
#include "support/temp_data_dir.h"
#include "support_net/faulty_replies.h"
#include "support_net/test_http_server.h"

namespace brindle {
namespace {

std::optional<std::string> no_relay(const char* name)
{
    return std::string(name) == "TICKVAULT_URL" ? std::optional<std::string>("") : std::nullopt;
}

TEST(BtStatusText, TheWaitFollowsTheProgressOnceItLasts)
{
    const QString progress = QStringLiteral("正在获取行情 1/4…");
    EXPECT_EQ(bt_waiting_status(progress, std::nullopt), progress);
    EXPECT_EQ(bt_waiting_status(progress, bt::ServerWait{"http://127.0.0.1:7899", 1.5}), progress);
    EXPECT_EQ(bt_waiting_status(progress, bt::ServerWait{"http://127.0.0.1:7899", 12.7}),
              progress + QStringLiteral("（等待服务器 http://127.0.0.1:7899 回复，已 12 秒）"));
}

// Broken into lines that fit, after a space or a Chinese mark where the
// line has one, inside a long word where it has none; nothing is lost.
TEST(BtStatusText, TheTooltipIsBrokenIntoLinesThatFitWithEveryCharacterKept)
{
    const QFontMetrics metrics(QFont(QStringLiteral("Sans"), 10));
    const int budget = metrics.horizontalAdvance(QStringLiteral("回测状态：正在获取行情"));
    EXPECT_EQ(bt_status_tooltip(QString(), metrics, budget), QStringLiteral("回测状态"));
    EXPECT_EQ(bt_status_tooltip(QStringLiteral("a<b\n第二行"), metrics, 10000),
              QStringLiteral("回测状态：a<b\n第二行"));
    const QString texts[] = {
        QStringLiteral(
            "回测失败：未取到真实行情，请检查代码后重试。原因：服务器 http://127.0.0.1:18790 已 30 秒无有效回复"),
        QStringLiteral("http://127.0.0.1:18790/very/long/path/without/any/break/at/all"),
        QStringLiteral("第一行\n\n第三行，很长很长很长很长很长很长很长很长很长"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString tip = bt_status_tooltip(text, metrics, budget);
        QString joined;
        const QStringList lines = tip.split(QLatin1Char('\n'));
        EXPECT_GT(lines.size(), text.count(QLatin1Char('\n')) + 1);
        for (const QString& line : lines)
            EXPECT_LE(metrics.horizontalAdvance(line), budget) << line.toStdString();
        EXPECT_EQ(QString(tip).remove(QLatin1Char('\n')),
                  QString(QStringLiteral("回测状态：") + text).remove(QLatin1Char('\n')));
    }
    // A break falls after the comma, not inside the word after it.
    const int wider = metrics.horizontalAdvance(QStringLiteral("回测状态：正在获取行情，等待"));
    const QStringList lines =
        bt_status_tooltip(QStringLiteral("正在获取行情，等待服务器回复"), metrics, wider).split('\n');
    EXPECT_EQ(lines, (QStringList{QStringLiteral("回测状态：正在获取行情，"), QStringLiteral("等待服务器回复")}));
}

class BtPageSilentServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        bt::reload_engine(no_relay);
        bt::set_engine_clock({}, [](double) {});
        const bt::OnlineSource nothing = [](auto&&...) { return bt::BarList{}; };
        bt::use_online_sources(bt::OnlineSources{nothing, nothing, nothing});
        server_.set_handler([this](const testnet::TestRequest&) {
            // The clock moves while the client waits on this very request.
            if (++requests_ == 1)
                clock_.advance(5);
            if (trip_.exchange(false))
                clock_.advance(30);
            return testnet::server_fault("stall")->reply;
        });
        client_ = std::make_shared<bt::TickvaultClient>("127.0.0.1", server_.port(), 0.3);
        client_->set_silence(30, clock_.reader());
        test::make_still_backtest_host(host_);
        host_.make_client = [this] { return client_; };
        host_.local_port = server_.port();
    }
    void TearDown() override
    {
        if (page_)
            page_->stop_run_and_wait(5000);
        page_.reset();
        server_.stop();
        bt::use_online_sources(std::nullopt);
        bt::set_engine_clock({}, {});
        bt::reload_engine(no_relay);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(server_.port()); }

    test::TempDataDir data_;
    test::ManualClock clock_;
    testnet::TestHttpServer server_;
    std::atomic<int> requests_{0};
    std::atomic<bool> trip_{false};
    std::shared_ptr<bt::TickvaultClient> client_;
    BacktestPageHost host_;
    std::unique_ptr<BacktestPage> page_;
};

TEST_F(BtPageSilentServer, TheWaitIsToldThenTheWholeFailureWithItsCause)
{
    page_ = std::make_unique<BacktestPage>(host_);
    const BacktestPage::Widgets& w = page_->widgets();
    page_->resize(1200, 800);
    page_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    w.bt_data_source->setCurrentText(QStringLiteral("本地tickvault数据"));
    w.bt_run_btn->click();

    // Four codes (two stocks, two funds), none in yet.
    const QString waiting = QStringLiteral("正在获取行情 0/4…（等待服务器 %1 回复，已 5 秒）").arg(base());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.bt_status->text() == waiting; }, 10000))
        << w.bt_status->text().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client_->last_fetch_cause().has_value(); }, 10000));
    trip_ = true;

    const QString failure = QStringLiteral("回测失败：未取到真实行情（网络/行情接口不可用，或股票代码无效），"
                                           "已中止回测，以免用模拟数据得出虚假收益。请检查代码后重试。"
                                           "原因：服务器 %1 已 30 秒无有效回复（连接服务器超时）")
                                .arg(base());
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.bt_status->text().startsWith(QStringLiteral("回测失败")); }, 30000));
    EXPECT_EQ(w.bt_status->text(), failure);
    EXPECT_EQ(w.bt_run_btn->text(), QStringLiteral("开始回测"));
    // The tooltip holds the text whole, in lines the tip never wraps itself
    // (it clipped characters where it did).
    const QString tip = w.bt_status->toolTip();
    EXPECT_EQ(QString(tip).remove(QLatin1Char('\n')), QStringLiteral("回测状态：") + failure);
    const QFontMetrics tip_metrics(QToolTip::font());
    for (const QString& line : tip.split(QLatin1Char('\n')))
        EXPECT_LE(tip_metrics.horizontalAdvance(line), 640) << line.toStdString();

    // Longer than its line at either width: it wraps, every line shown,
    // within the page.
    for (const int width : {1200, 1366}) {
        SCOPED_TRACE(width);
        page_->resize(width, 800);
        QLabel* status = w.bt_status;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return status->width() > 0 && status->height() >= status->heightForWidth(status->width()); }, 5000));
        EXPECT_GT(status->fontMetrics().horizontalAdvance(failure), status->width());
        const QRect on_page(status->mapTo(page_.get(), QPoint(0, 0)), status->size());
        EXPECT_TRUE(page_->rect().contains(on_page)) << on_page.x() << "," << on_page.width();
    }
}

} // namespace
} // namespace brindle
