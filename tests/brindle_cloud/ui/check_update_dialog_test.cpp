#include "Calendar/core/atomic_file.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "brindle_cloud/auto_update_watcher.h"
#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_fixture.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/fake_cloud_service.h"
#include "brindle_cloud/run_async.h"
#include "brindle_cloud/ui/check_update_dialog.h"
#include "brindle_cloud/update_settings.h"
#include "support_net/scoped_env.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextEdit>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>

using namespace brindle;
using namespace brindle::cloud;
using brindle::test::wait_for_cloud_workers;
using brindle::testnet::ScopedEnv;

namespace {

class OpenedUrls : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OpenedUrls)
public:
    OpenedUrls() = default;
    QList<QUrl> urls_;
public slots:
    void open(const QUrl& url) { urls_.append(url); }
};

class CheckUpdateDialogTest : public test::CloudFixture {
protected:
    void SetUp() override
    {
        CloudFixture::SetUp();
        cloud_.emplace();
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser_, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser_, "open");
        set_dialog_answer_hook([this](QDialog& box) {
            if (auto* message = qobject_cast<QMessageBox*>(&box))
                boxes_ << message->windowTitle() + QStringLiteral("|") + message->text();
            box.reject();
        });
    }
    void TearDown() override
    {
        if (dialog_)
            wait_for_cloud_workers(dialog_.get());
        dialog_.reset();
        set_dialog_answer_hook(nullptr);
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        cloud_.reset();
        CloudFixture::TearDown();
    }
    void open(QWidget* parent = nullptr)
    {
        dialog_ = std::make_unique<CheckUpdateDialog>(parent, QString());
        settle();
    }
    void recheck()
    {
        dialog_->_check();
        EXPECT_FALSE(dialog_->widgets().check_btn->isEnabled());
        settle();
    }
    void settle()
    {
        wait_for_cloud_workers(dialog_.get());
        QCoreApplication::sendPostedEvents();
    }

    OpenedUrls browser_;
    QStringList boxes_;
    std::optional<test::FakeCloudService> cloud_;
    std::unique_ptr<CheckUpdateDialog> dialog_;
};

TEST_F(CheckUpdateDialogTest, ACheckTheServerNeverAnswersCanBeCancelled)
{
    cloud_->delay_replies("ver_latest", 600000);
    dialog_ = std::make_unique<CheckUpdateDialog>(nullptr, QString());
    EXPECT_FALSE(dialog_->widgets().check_btn->isEnabled());
    EXPECT_FALSE(dialog_->widgets().cancel_btn->isHidden());
    const auto asked = [&] {
        const auto actions = cloud_->actions();
        return std::count(actions.begin(), actions.end(), "ver_latest");
    };
    while (asked() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    dialog_->widgets().cancel_btn->click();
    EXPECT_EQ(dialog_->widgets().info->text(), QStringLiteral("正在取消…"));
    while (!dialog_->widgets().check_btn->isEnabled())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(dialog_->widgets().info->text(), QStringLiteral("已取消检查。"));
    EXPECT_TRUE(dialog_->widgets().cancel_btn->isHidden());
    EXPECT_EQ(asked(), 1); // stopped, not timed out and tried again

    cloud_->delay_replies("ver_latest", 0);
    cloud_->set_version_info(Json{{"version", "1.0.2"}});
    recheck();
    EXPECT_EQ(dialog_->widgets().info->text(), QStringLiteral("当前版本：1.0.2\n最新版本：1.0.2\n状态：已是最新"));
}

TEST_F(CheckUpdateDialogTest, StatusIsTextEqualityAndTheButtonNeedsAnAddress)
{
    struct Case {
        Json record;
        QString info;
        bool enabled;
        QString button;
    };
    const Case cases[] = {
        {Json{{"version", "1.0.2"}, {"url", "https://example.test/dl"}},
         QStringLiteral("当前版本：1.0.2\n最新版本：1.0.2\n状态：已是最新"), false, QStringLiteral("前往下载")},
        {Json{{"version", "1.0.3"}, {"note", "新功能"}},
         QStringLiteral("当前版本：1.0.2\n最新版本：1.0.3\n状态：发现新版本"), false, QStringLiteral("前往下载")},
        {Json{{"version", "1.0.1"}, {"url", "https://example.test/dl"}},
         QStringLiteral("当前版本：1.0.2\n最新版本：1.0.1\n状态：发现新版本"), true,
         QStringLiteral("前往下载（1.0.1）")},
        {Json(nullptr), QStringLiteral("当前版本：1.0.2\n\n服务器端暂未发布版本信息。"), false,
         QStringLiteral("前往下载")},
        {Json{{"url", "https://example.test/dl"}},
         QStringLiteral("当前版本：1.0.2\n最新版本：（未提供）\n状态：发现新版本"), false, QStringLiteral("前往下载")},
    };
    for (const Case& c : cases) {
        cloud_->set_version_info(c.record);
        open();
        EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("检查更新"));
        EXPECT_EQ(dialog_->widgets().info->text(), c.info) << c.record.dump();
        EXPECT_EQ(dialog_->widgets().update_btn->isEnabled(), c.enabled) << c.record.dump();
        EXPECT_EQ(dialog_->widgets().update_btn->text(), c.button) << c.record.dump();
        EXPECT_TRUE(dialog_->widgets().check_btn->isEnabled());
    }
    EXPECT_EQ(dialog_->widgets().note->toPlainText(), QStringLiteral("更新说明：\n"));
}

TEST_F(CheckUpdateDialogTest, AFailedRecheckKeepsTheButtonAndALaterOneDisablesIt)
{
    cloud_->set_version_info(
        Json{{"version", "1.0.3"}, {"url", "https://example.test/v1.0.3.exe"}, {"note", "<i>修复</i>"}});
    open();
    EXPECT_TRUE(dialog_->widgets().update_btn->isEnabled());
    EXPECT_EQ(dialog_->widgets().update_btn->text(), QStringLiteral("前往下载（1.0.3）"));
    EXPECT_EQ(dialog_->widgets().note->toPlainText(), QStringLiteral("更新说明：\n<i>修复</i>")) << "plain text";

    cloud_->fail_action("ver_latest", "timeout", 200);
    recheck();
    EXPECT_TRUE(dialog_->widgets().info->text().startsWith(QStringLiteral("检查失败：")));
    EXPECT_TRUE(dialog_->widgets().update_btn->isEnabled());
    EXPECT_EQ(dialog_->widgets().update_btn->text(), QStringLiteral("前往下载（1.0.3）"));

    dialog_->widgets().update_btn->click();
    ASSERT_EQ(browser_.urls_.size(), 1);
    EXPECT_EQ(browser_.urls_[0], QUrl(QStringLiteral("https://example.test/v1.0.3.exe")));
    EXPECT_EQ(dialog_->widgets().info->text(),
              QStringLiteral("已在默认浏览器打开下载，若 Edge 拦截请选择“保留”以下载安装包。"));

    cloud_->clear_failures();
    cloud_->set_version_info(Json{{"version", "1.0.2"}, {"url", "https://example.test/dl"}});
    recheck();
    EXPECT_FALSE(dialog_->widgets().update_btn->isEnabled());
    EXPECT_EQ(dialog_->widgets().update_btn->text(), QStringLiteral("前往下载（1.0.3）"));
}

TEST_F(CheckUpdateDialogTest, AnArchiveAddressOpensTheDownloadPage)
{
    ScopedEnv page("BRINDLECAL_DOWNLOAD_PAGE", std::string("https://example.test/download-page"));
    cloud_->set_version_info(Json{{"version", "1.0.3"}, {"url", "https://example.test/setup.ZIP?x=1"}});
    open();
    EXPECT_EQ(dialog_->widgets().update_btn->text(), QStringLiteral("前往下载（1.0.3）"));
    dialog_->widgets().update_btn->click();
    ASSERT_EQ(browser_.urls_.size(), 1);
    EXPECT_EQ(browser_.urls_[0], QUrl(QStringLiteral("https://example.test/download-page")));
    EXPECT_TRUE(boxes_.isEmpty());

    ScopedEnv broken("BRINDLECAL_DOWNLOAD_PAGE", std::string("ftp://example.test/page"));
    dialog_->widgets().update_btn->click();
    EXPECT_EQ(boxes_, QStringList{QStringLiteral("无法打开浏览器|请手动访问下载页：\nftp://example.test/page")});
    EXPECT_EQ(browser_.urls_.size(), 1);
}

TEST_F(CheckUpdateDialogTest, WithoutTheCloudClientNothingIsAsked)
{
    set_component_presence(false, true, true);
    open();
    EXPECT_EQ(dialog_->widgets().info->text(), QStringLiteral("云服务不可用，无法检查更新。\n请检查网络后重试。"));
    EXPECT_TRUE(dialog_->widgets().check_btn->isEnabled());
    EXPECT_TRUE(cloud_->actions().empty());
}

TEST_F(CheckUpdateDialogTest, TheSwitchIsStoredAndRestartsTheParentsWatcher)
{
    QWidget host;
    auto* watcher = new AutoUpdateWatcher(&host);
    QSignalSpy states(watcher, &AutoUpdateWatcher::state_changed);
    watcher->start();
    ASSERT_TRUE(watcher->pending());
    open(&host);
    EXPECT_TRUE(dialog_->widgets().auto_chk->isChecked());
    EXPECT_FALSE(_load_cloud_config().contains("auto_update")) << "opening stores nothing";

    dialog_->widgets().auto_chk->setChecked(false);
    EXPECT_FALSE(auto_update_enabled());
    EXPECT_EQ(_load_cloud_config()["auto_update"], Json(false));
    ASSERT_EQ(states.count(), 1);
    EXPECT_EQ(states.at(0).at(0).toString(), QStringLiteral("自动更新未启用"));
    EXPECT_FALSE(watcher->pending());

    dialog_->widgets().auto_chk->setChecked(true);
    EXPECT_TRUE(watcher->pending());
    dialog_.reset();

    // Another host window without a watcher: only the setting changes.
    open();
    dialog_->widgets().auto_chk->setChecked(false);
    EXPECT_FALSE(auto_update_enabled());
}

TEST_F(CheckUpdateDialogTest, ASwitchThatCannotBeStoredGoesBackAndSaysWhy)
{
    open();
    ASSERT_TRUE(dialog_->widgets().auto_chk->isChecked());
    _set_atomic_write_fault([](AtomicWriteStep step) { return step == AtomicWriteStep::rename ? ENOSPC : 0; });
    dialog_->widgets().auto_chk->setChecked(false);
    _set_atomic_write_fault({});
    // The watcher reads the file: a box showing "off" would not be true.
    EXPECT_TRUE(dialog_->widgets().auto_chk->isChecked());
    EXPECT_TRUE(auto_update_enabled());
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_EQ(boxes_[0],
              QStringLiteral("设置未保存|保存失败：磁盘空间不足，cloud_config.json 未能写入，刚才的修改没有保存。"));
}

} // namespace

#include "check_update_dialog_test.moc"
