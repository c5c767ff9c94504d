// The account centre and its devices and cloud storage dialogs against the
// local fake service, with every message box and dialog answered by script.
#include "brindle_cloud/cloud_fixture.h"
#include "brindle_cloud/fake_cloud_service.h"

#include "Calendar/core/widgets/dialog_exec.h"
#include "brindle_cloud/account_ops.h"
#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/cloud_transfer.h"
#include "brindle_cloud/devices.h"
#include "brindle_cloud/run_async.h"
#include "brindle_cloud/ui/cloud_storage_dialog.h"
#include "brindle_cloud/ui/devices_dialog.h"
#include "brindle_cloud/ui/membership_center_dialog.h"
#include "brindle_cloud/ui/membership_entries.h"
#include "cloud_api/cloud_api.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <deque>
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <map>

using namespace brindle;
using namespace brindle::cloud;
using brindle::test::FakeCloudService;
using brindle::test::wait_for_cloud_workers;
using brindle::test::write_bytes;

namespace {

class MembershipCenterTest : public brindle::test::CloudFixture {
protected:
    FakeCloudService service_;
    QStringList boxes_;                                        // "title|text" of every message box, in order
    std::deque<QMessageBox::StandardButton> answers_;          // for boxes with Yes; the default when none is left
    std::map<QString, std::function<void(QDialog&)>> scripts_; // other dialogs, by title
    QStringList default_buttons_;                              // the default button's text of each question

    void SetUp() override
    {
        CloudFixture::SetUp();
        set_dialog_answer_hook([this](QDialog& dialog) { answer(dialog); });
    }
    void TearDown() override
    {
        set_dialog_answer_hook({});
        CloudFixture::TearDown();
    }

    void answer(QDialog& dialog)
    {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes_ << box->windowTitle() + QStringLiteral("|") + box->text();
            QAbstractButton* which = box->button(QMessageBox::Ok);
            if (box->button(QMessageBox::Yes)) {
                default_buttons_ << (box->defaultButton() ? box->defaultButton()->text() : QString());
                which = answers_.empty() ? box->defaultButton() : box->button(answers_.front());
                if (!answers_.empty())
                    answers_.pop_front();
            }
            which->click();
            return;
        }
        const auto it = scripts_.find(dialog.windowTitle());
        if (it != scripts_.end())
            it->second(dialog);
        dialog.reject();
    }

    static void settle_until(const std::function<bool()>& done)
    {
        const QDeadlineTimer bound(15000);
        while (!done() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        ASSERT_TRUE(done());
    }
    static void settle_idle(MembershipCenterDialog& dlg)
    {
        settle_until([&] { return !dlg.busy(); });
    }
    static QList<bool> enabled(const MembershipCenterDialog& dlg)
    {
        QList<bool> states;
        const MembershipCenterDialog::Widgets w = dlg.widgets();
        for (QPushButton* b : {w.login_btn, w.register_btn, w.change_pwd_btn, w.logout_btn, w.login_logout_btn})
            states << b->isEnabled();
        return states;
    }
    static QStringList rows(const QListWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts << list->item(i)->text();
        return texts;
    }
};

TEST_F(MembershipCenterTest, ViewStatesFollowTheClientAndTheLogin)
{
    {
        set_component_presence(false, true, true);
        MembershipCenterDialog dlg;
        EXPECT_EQ(dlg.widgets().tabs->currentIndex(), 0);
        EXPECT_EQ(enabled(dlg), QList<bool>(5, false));
        EXPECT_TRUE(dlg.widgets().status_label->text().startsWith(QStringLiteral("⚠ 缺少云服务模块 cloud_api")));
        EXPECT_TRUE(cloud_workers(&dlg).isEmpty());
        restore_component_presence();
    }
    {
        MembershipCenterDialog dlg;
        EXPECT_EQ(dlg.widgets().tabs->currentIndex(), 0);
        EXPECT_EQ(dlg.widgets().login_status_bar->text(), QStringLiteral("登录状态：未登录"));
        EXPECT_FALSE(dlg.widgets().change_pwd_btn->isEnabled());
        EXPECT_FALSE(dlg.widgets().logout_btn->isEnabled());
        EXPECT_FALSE(dlg.widgets().login_form->isHidden());
        EXPECT_TRUE(dlg.widgets().login_logged->isHidden());
        EXPECT_TRUE(cloud_workers(&dlg).isEmpty());
    }
    register_member(QStringLiteral("alice"), QStringLiteral("password1"));
    {
        MembershipCenterDialog dlg;
        EXPECT_EQ(dlg.widgets().tabs->currentIndex(), 2);
        EXPECT_EQ(dlg.widgets().status_label->text(), QStringLiteral("正在从云端获取会员信息…"));
        EXPECT_EQ(enabled(dlg), QList<bool>(5, false));
        settle_idle(dlg);
        EXPECT_EQ(dlg.widgets().status_label->text(), QString());
        EXPECT_EQ(enabled(dlg), QList<bool>(5, true));
        EXPECT_EQ(dlg.widgets().login_status_bar->text(), QStringLiteral("登录状态：已登录\n账号：alice"));
        EXPECT_TRUE(dlg.widgets().login_form->isHidden());
        EXPECT_EQ(dlg.width(), 500);
        EXPECT_EQ(dlg.height(), 400);
    }
    service_.fail_action("me", "no_user", 404);
    {
        MembershipCenterDialog dlg;
        settle_idle(dlg);
        EXPECT_EQ(dlg.widgets().status_label->text(),
                  QStringLiteral("云端未找到当前账号（alice）的会员记录，可能已被删除。请重新注册或联系管理员。"));
        EXPECT_TRUE(is_logged_in());
    }
}

// The account check of an existing account that does not come back says
// what happened: cancelled, or why it failed. "No record" is for the service
// to say.
TEST_F(MembershipCenterTest, TheAccountCheckTellsCancelAndFailureApartFromNoRecord)
{
    register_member(QStringLiteral("alice"), QStringLiteral("password1"));
    const QString not_found =
        QStringLiteral("云端未找到当前账号（alice）的会员记录，可能已被删除。请重新注册或联系管理员。");
    {
        service_.delay_replies("me", 600000);
        MembershipCenterDialog dlg;
        ASSERT_TRUE(dlg.busy());
        settle_until([&] {
            const auto actions = service_.actions();
            return std::count(actions.begin(), actions.end(), "me") == 1;
        });
        dlg.widgets().cancel_btn->click();
        settle_idle(dlg);
        EXPECT_EQ(dlg.widgets().status_label->text(), QStringLiteral("已取消。"));
        EXPECT_TRUE(is_logged_in());
        service_.delay_replies("me", 0);
    }
    struct Case {
        const char* name;
        std::function<void()> fault;
        QString expected_start;
    };
    const std::string served = service_.url();
    const std::vector<Case> cases = {
        {"refused connection", [] { cloud_api::set_cloud_api_url("https://127.0.0.1:1/qx/cloud.php"); },
         QStringLiteral("加载会员信息失败：网络不可用：")},
        {"server fault", [&] { service_.fail_action("me", "backend_unavailable", 503); },
         QStringLiteral("加载会员信息失败：服务端暂时无法连接数据库，请稍后再试。")},
        {"account gone", [&] { service_.fail_action("me", "no_user", 404); }, not_found},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fault();
        MembershipCenterDialog dlg;
        settle_idle(dlg);
        EXPECT_TRUE(dlg.widgets().status_label->text().startsWith(c.expected_start))
            << dlg.widgets().status_label->text().toStdString();
        EXPECT_TRUE(is_logged_in());
        cloud_api::set_cloud_api_url(served);
        service_.clear_failures();
    }
}

TEST_F(MembershipCenterTest, InputRulesWarnBeforeAnythingIsSent)
{
    struct Case {
        const char* tab;
        QString user, pwd, confirm;
        QString warning;
    };
    const QString forbidden = QStringLiteral("用户名不能包含空格或特殊符号（'\" \\ / ` ; %）");
    const std::vector<Case> cases = {
        {"login", QStringLiteral("   "), QStringLiteral("x"), {}, QStringLiteral("请输入用户名")},
        {"login", QStringLiteral("ab"), QStringLiteral("x"), {}, QStringLiteral("用户名长度需为 3–32 个字符")},
        {"login", QStringLiteral("a b"), QStringLiteral("x"), {}, forbidden},
        {"login", QStringLiteral("alice"), QString(), {}, QStringLiteral("请输入密码")},
        {"register", QString(33, u'a'), QStringLiteral("password1"), QStringLiteral("password1"),
         QStringLiteral("用户名长度需为 3–32 个字符")},
        {"register", QStringLiteral("alice"), QStringLiteral("1234567"), QStringLiteral("1234567"),
         QStringLiteral("密码至少 8 位")},
        {"register", QStringLiteral("alice"), QString(65, u'p'), QString(65, u'p'),
         QStringLiteral("密码不能超过 64 位")},
        {"register", QStringLiteral("alice"), QStringLiteral("password1"), QStringLiteral("password2"),
         QStringLiteral("两次输入的密码不一致")},
    };
    MembershipCenterDialog dlg;
    for (const Case& c : cases) {
        boxes_.clear();
        if (QByteArray(c.tab) == "login") {
            dlg.widgets().li_user->setText(c.user);
            dlg.widgets().li_pwd->setText(c.pwd);
            dlg._do_login();
        } else {
            dlg.widgets().rg_user->setText(c.user);
            dlg.widgets().rg_pwd->setText(c.pwd);
            dlg.widgets().rg_pwd2->setText(c.confirm);
            dlg._do_register();
        }
        EXPECT_EQ(boxes_, QStringList{QStringLiteral("提示|") + c.warning}) << c.user.toStdString();
        EXPECT_FALSE(dlg.busy());
    }
    boxes_.clear();
    dlg._do_change_pwd();
    EXPECT_EQ(boxes_, QStringList{QStringLiteral("提示|请先登录后再修改密码")});
    EXPECT_TRUE(service_.actions().empty());
}

TEST_F(MembershipCenterTest, RegisterLogoutLoginAndPasswordChange)
{
    MembershipCenterDialog dlg;
    dlg.widgets().rg_user->setText(QStringLiteral("  alice "));
    dlg.widgets().rg_pwd->setText(QStringLiteral("password1"));
    dlg.widgets().rg_pwd2->setText(QStringLiteral("password1"));
    dlg.widgets().rg_email->setText(QStringLiteral(" a@b.c "));
    dlg._do_register();
    EXPECT_TRUE(dlg.busy());
    dlg._do_register(); // ignored while busy
    settle_until([&] { return !boxes_.isEmpty() && !dlg.busy(); });
    settle_idle(dlg);
    EXPECT_EQ(boxes_.first(),
              QStringLiteral("注册成功|账号「alice」注册成功，已自动登录。\n\n请牢记密码：云端备份的解密依赖它。"));
    EXPECT_TRUE(dlg.widgets().rg_pwd->text().isEmpty());
    EXPECT_TRUE(dlg.widgets().rg_pwd2->text().isEmpty());
    EXPECT_EQ(dlg.widgets().rg_email->text(), QStringLiteral(" a@b.c "));
    EXPECT_EQ(dlg.widgets().tabs->currentIndex(), 2);
    const std::vector<std::string> actions = service_.actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "register"), 1);

    // Logout: No is the default and keeps the login.
    boxes_.clear();
    dlg._do_logout();
    EXPECT_EQ(default_buttons_.last(), QStringLiteral("取消"));
    EXPECT_TRUE(is_logged_in());
    answers_ = {QMessageBox::Yes};
    dlg.widgets().li_pwd->setText(QStringLiteral("typed"));
    dlg._do_logout();
    EXPECT_FALSE(is_logged_in());
    EXPECT_TRUE(dlg.widgets().li_pwd->text().isEmpty());
    EXPECT_EQ(dlg.widgets().tabs->currentIndex(), 0);
    EXPECT_FALSE(dlg.widgets().change_pwd_btn->isEnabled());
    EXPECT_EQ(boxes_.last(), QStringLiteral("已退出|已退出登录。"));

    // A wrong password keeps what was typed; the right one clears it.
    boxes_.clear();
    dlg.widgets().li_user->setText(QStringLiteral("alice"));
    dlg.widgets().li_pwd->setText(QStringLiteral("wrong-one"));
    dlg._do_login();
    settle_until([&] { return !boxes_.isEmpty(); });
    EXPECT_EQ(boxes_, QStringList{QStringLiteral("登录失败|密码错误，请重新输入。")});
    EXPECT_EQ(dlg.widgets().li_pwd->text(), QStringLiteral("wrong-one"));
    boxes_.clear();
    dlg.widgets().li_pwd->setText(QStringLiteral("password1"));
    dlg._do_login();
    settle_until([&] { return !boxes_.isEmpty(); });
    settle_idle(dlg);
    EXPECT_TRUE(boxes_.first().startsWith(QStringLiteral("登录成功|欢迎回来，")));
    EXPECT_TRUE(dlg.widgets().li_pwd->text().isEmpty());
    EXPECT_EQ(dlg.widgets().li_user->text(), QStringLiteral("alice"));
    EXPECT_EQ(service_.device_count("alice"), 1);

    // Password change: equal passwords fail before sending; a real change clears the fields.
    boxes_.clear();
    dlg.widgets().cp_old->setText(QStringLiteral("password1"));
    dlg.widgets().cp_new->setText(QStringLiteral("password1"));
    dlg.widgets().cp_new2->setText(QStringLiteral("password1"));
    const size_t sent = service_.actions().size();
    dlg._do_change_pwd();
    settle_until([&] { return !boxes_.isEmpty(); });
    EXPECT_EQ(boxes_, QStringList{QStringLiteral("修改失败|新密码不能与旧密码相同")});
    EXPECT_EQ(service_.actions().size(), sent);
    boxes_.clear();
    dlg.widgets().cp_new->setText(QStringLiteral("password2"));
    dlg.widgets().cp_new2->setText(QStringLiteral("password2"));
    dlg._do_change_pwd();
    settle_until([&] { return !boxes_.isEmpty(); });
    EXPECT_EQ(boxes_.first(),
              QStringLiteral("修改成功|密码已更新，数据密钥已同步更新。\n建议到各管理窗口重新执行一次「数据上传」。"));
    EXPECT_TRUE(dlg.widgets().cp_old->text().isEmpty() && dlg.widgets().cp_new->text().isEmpty()
                && dlg.widgets().cp_new2->text().isEmpty());
    EXPECT_EQ(service_.password_of("alice"), "password2");
    EXPECT_TRUE(is_logged_in());
}

TEST_F(MembershipCenterTest, DeferralKeepsOneSlot)
{
    MembershipCenterDialog dlg;
    QStringList ran;
    EXPECT_TRUE(dlg._defer(0, [&] { ran << QStringLiteral("first"); }));
    EXPECT_TRUE(dlg._defer(-5, [&] { ran << QStringLiteral("second"); }));
    EXPECT_TRUE(ran.isEmpty());
    settle_until([&] { return !ran.isEmpty(); });
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList{QStringLiteral("second")});
    EXPECT_TRUE(dlg._defer(0, [] { throw std::runtime_error("boom"); }));
    QCoreApplication::processEvents();
    dlg._run_deferred(); // the slot is empty again: nothing runs
}

TEST_F(MembershipCenterTest, DevicesListMarksThisMachineAndUnbindsOthers)
{
    QWidget window;
    open_devices(&window);
    settle_until([&] { return !boxes_.isEmpty(); });
    EXPECT_EQ(boxes_, QStringList{QStringLiteral("提示|请先登录后再管理设备。")});
    settle_until([&] { return window.findChildren<MembershipCenterDialog*>().isEmpty(); });

    register_member(QStringLiteral("alice"), QStringLiteral("password1"));
    login_member(QStringLiteral("alice"), QStringLiteral("password1"));
    cloud_api::call("device_reg", Json{{"device_key", "0123456789abcdef0123456789abcdef"}, {"device_name", "laptop"}});
    boxes_.clear();
    QStringList first_rows, after_rows, infos;
    int shown = 0;
    scripts_[QStringLiteral("设备管理")] = [&](QDialog& dialog) {
        ++shown;
        auto& d = static_cast<DevicesDialog&>(dialog);
        const auto idle = [&] { return d.widgets().cancel_btn->isHidden(); };
        settle_until([&] { return d.widgets().info->text().contains(QStringLiteral("近10分钟在线")); });
        first_rows = rows(d.widgets().lst);
        infos << d.widgets().info->text();
        for (int i = 0; i < d.widgets().lst->count(); ++i) {
            if (d.widgets().lst->item(i)->data(Qt::UserRole).toString() == device_key())
                d.widgets().lst->setCurrentRow(i);
        }
        d.widgets().unbind_btn->click();
        settle_until(idle);
        d.widgets().lst->setCurrentRow(d.widgets().lst->count() - 1);
        for (int i = 0; i < d.widgets().lst->count(); ++i) {
            if (d.widgets().lst->item(i)->data(Qt::UserRole).toString() != device_key())
                d.widgets().lst->setCurrentRow(i);
        }
        d.widgets().unbind_btn->click();
        settle_until(idle);
        after_rows = rows(d.widgets().lst);
        infos << d.widgets().info->text();
    };
    auto* host = new MembershipCenterDialog(&window);
    host->_open_devices();
    host->_open_devices(); // pending already: ignored
    settle_until([&] { return !after_rows.isEmpty(); });
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(first_rows.size(), 2);
    EXPECT_EQ(first_rows.filter(QStringLiteral("laptop    最近活动：")).size(), 1);
    EXPECT_EQ(first_rows.filter(QStringLiteral("（本机）")).size(), 1);
    EXPECT_EQ(boxes_.first(), QStringLiteral("无法解绑|不能解绑当前正在使用的设备。"));
    EXPECT_EQ(after_rows.size(), 1);
    EXPECT_TRUE(after_rows.first().contains(QStringLiteral("（本机）")));
    EXPECT_EQ(infos.first(), QStringLiteral("已绑定 2 台。    近10分钟在线：2"));
    // Every host goes once its dialog closed and its workers ended.
    settle_until([&] { return window.findChildren<MembershipCenterDialog*>().isEmpty(); });
}

// Enter in the devices and cloud storage dialogs, shown, with a row chosen:
// in the list and on the unbind or clear button it starts nothing and the
// dialog stays open; only a click or the space bar on the button acts.
TEST_F(MembershipCenterTest, EnterInTheCloudDialogsNeverUnbindsOrClears)
{
    register_member(QStringLiteral("alice"), QStringLiteral("password1"));
    login_member(QStringLiteral("alice"), QStringLiteral("password1"));
    cloud_api::call("device_reg", Json{{"device_key", "0123456789abcdef0123456789abcdef"}, {"device_name", "laptop"}});
    write_bytes(data_file("tasks.json"), "[1]");
    cloud_upload(QStringLiteral("tasks"), {data_file("tasks.json")});

    struct Case {
        const char* title;
        const char* focus; // "list" or "button"
        Qt::Key key;
        bool acts;
    };
    const Case cases[] = {
        {"设备管理", "list", Qt::Key_Return, false},   {"设备管理", "list", Qt::Key_Enter, false},
        {"设备管理", "button", Qt::Key_Return, false}, {"设备管理", "button", Qt::Key_Space, true},
        {"云空间管理", "list", Qt::Key_Return, false}, {"云空间管理", "button", Qt::Key_Return, false},
        {"云空间管理", "button", Qt::Key_Space, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " " + c.focus + " " + std::to_string(c.key));
        boxes_.clear();
        answers_ = {QMessageBox::No}; // the clearing's question, if it comes
        bool acted = false;
        bool open_after = false;
        bool ran = false;
        scripts_[QString::fromUtf8(c.title)] = [&](QDialog& dialog) {
            ran = true;
            dialog.show();
            QListWidget* list = nullptr;
            QPushButton* button = nullptr;
            QPushButton* cancel = nullptr;
            if (auto* d = qobject_cast<DevicesDialog*>(&dialog)) {
                list = d->widgets().lst;
                button = d->widgets().unbind_btn;
                cancel = d->widgets().cancel_btn;
            } else {
                auto* storage = static_cast<CloudStorageDialog*>(&dialog);
                list = storage->widgets().lst;
                button = storage->widgets().clear_btn;
                cancel = storage->widgets().cancel_btn;
            }
            settle_until([&] { return cancel->isHidden() && list->count() > 0 && button->isEnabled(); });
            for (int i = 0; i < list->count(); ++i) {
                if (list->item(i)->data(Qt::UserRole).toString() != device_key())
                    list->setCurrentRow(i);
                if (list->item(i)->flags() & Qt::ItemIsUserCheckable)
                    list->item(i)->setCheckState(Qt::Checked);
            }
            QWidget* focus = QByteArray(c.focus) == "list" ? static_cast<QWidget*>(list) : button;
            focus->setFocus();
            QTest::keyClick(focus, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
            // Unbinding starts its request at once; clearing asks first.
            acted = !cancel->isHidden() || !boxes_.isEmpty();
            open_after = dialog.isVisible();
            settle_until([&] { return cancel->isHidden(); });
        };
        QWidget window;
        if (QByteArray(c.title) == "设备管理")
            open_devices(&window);
        else
            open_cloud_storage(&window);
        settle_until([&] { return ran && window.findChildren<MembershipCenterDialog*>().isEmpty(); });
        EXPECT_EQ(acted, c.acts);
        EXPECT_TRUE(open_after);
    }
    EXPECT_EQ(service_.device_count("alice"), 1); // the one space bar unbound "laptop"
    EXPECT_FALSE(service_.stored_payload("alice", "tasks").empty());
}

// Enter in any field of the login, register and password forms runs that
// form's action, once: the box of its first input rule shows once.
TEST_F(MembershipCenterTest, EnterInAFormRunsItsMainActionOnce)
{
    MembershipCenterDialog dlg;
    dlg.show();
    const MembershipCenterDialog::Widgets w = dlg.widgets();
    struct Case {
        int tab;
        QLineEdit* field;
        QString box;
    };
    const QString no_user = QStringLiteral("提示|请输入用户名");
    const QString no_login = QStringLiteral("提示|请先登录后再修改密码");
    const Case cases[] = {
        {0, w.li_user, no_user}, {0, w.li_pwd, no_user},  {1, w.rg_user, no_user},
        {1, w.rg_pwd, no_user},  {1, w.rg_pwd2, no_user}, {1, w.rg_email, no_user},
        {2, w.cp_old, no_login}, {2, w.cp_new, no_login}, {2, w.cp_new2, no_login},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field->placeholderText().toStdString());
        boxes_.clear();
        w.tabs->setCurrentIndex(c.tab);
        c.field->setFocus();
        QTest::keyClick(c.field, Qt::Key_Return);
        EXPECT_EQ(boxes_, QStringList{c.box});
    }

    // Filled in, Enter in the last field registers the account.
    boxes_.clear();
    w.tabs->setCurrentIndex(1);
    w.rg_user->setText(QStringLiteral("alice"));
    w.rg_pwd->setText(QStringLiteral("password1"));
    w.rg_pwd2->setText(QStringLiteral("password1"));
    QTest::keyClick(w.rg_email, Qt::Key_Return);
    settle_until([&] { return !boxes_.isEmpty() && !dlg.busy(); });
    EXPECT_TRUE(boxes_.first().startsWith(QStringLiteral("注册成功|")));
    const std::vector<std::string> actions = service_.actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "register"), 1);
}

TEST_F(MembershipCenterTest, SizeInfoAndTimeTexts)
{
    using Size = std::pair<int, int>;
    EXPECT_EQ(MembershipCenterDialog::_clamp_to_area({500, 400}, QRect(0, 0, 1024, 360)), Size(500, 360));
    EXPECT_EQ(MembershipCenterDialog::_clamp_to_area({500, 400}, QRect(0, 0, 1920, 1040)), Size(500, 400));
    EXPECT_EQ(MembershipCenterDialog::_clamp_to_area({500, 400}, QRect()), Size(500, 400));
    EXPECT_EQ(DevicesDialog::fmt_info(3, 0), QStringLiteral("已绑定 3 台。    近10分钟在线：0"));
    EXPECT_EQ(DevicesDialog::fmt_info(3, std::nullopt), QStringLiteral("已绑定 3 台。"));
    EXPECT_EQ(CloudStorageDialog::_fmt_ts(Json()), QStringLiteral("-"));
    EXPECT_EQ(CloudStorageDialog::_fmt_ts(Json("2024-05-15 12:00:59")), QStringLiteral("2024-05-15 12:00"));
    EXPECT_EQ(CloudStorageDialog::_fmt_ts(Json(1700000000)), QStringLiteral("1700000000"));
}

TEST_F(MembershipCenterTest, StorageListsTicksAndDeletesServerCopies)
{
    register_member(QStringLiteral("alice"), QStringLiteral("password1"));
    write_bytes(data_file("tasks.json"), "[1]");
    write_bytes(data_file("notepad.json"), "[2]");
    cloud_upload(QStringLiteral("tasks"), {data_file("tasks.json")});
    cloud_upload(QStringLiteral("notepad"), {data_file("notepad.json")});
    QStringList listed, after;
    QList<Qt::CheckState> ticks;
    bool buttons_after = true;
    QString total_after;
    scripts_[QStringLiteral("云空间管理")] = [&](QDialog& dialog) {
        auto& d = static_cast<CloudStorageDialog&>(dialog);
        const auto idle = [&] { return d.widgets().cancel_btn->isHidden(); };
        settle_until(idle);
        listed = rows(d.widgets().lst);
        d.widgets().lst->item(0)->setCheckState(Qt::Checked);
        d.widgets().sel_all_btn->click(); // partly ticked → all
        ticks << d.widgets().lst->item(0)->checkState() << d.widgets().lst->item(1)->checkState();
        d.widgets().sel_all_btn->click(); // all → none
        ticks << d.widgets().lst->item(0)->checkState() << d.widgets().lst->item(1)->checkState();
        d.widgets().clear_btn->click(); // nothing ticked
        d.widgets().sel_all_btn->click();
        answers_ = {QMessageBox::No};
        d.widgets().clear_btn->click();
        answers_ = {QMessageBox::Yes};
        d.widgets().clear_btn->click();
        settle_until(idle);
        after = rows(d.widgets().lst);
        buttons_after = d.widgets().sel_all_btn->isEnabled() || d.widgets().clear_btn->isEnabled();
        total_after = d.widgets().total_lbl->text();
    };
    QWidget window;
    open_cloud_storage(&window);
    settle_until([&] { return !after.isEmpty(); });
    ASSERT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed.filter(QStringLiteral("任务     ")).size() == 1);
    EXPECT_TRUE(listed.filter(QStringLiteral("记事本     ")).size() == 1);
    EXPECT_EQ(ticks, (QList<Qt::CheckState>{Qt::Checked, Qt::Checked, Qt::Unchecked, Qt::Unchecked}));
    ASSERT_EQ(boxes_.size(), 3);
    EXPECT_EQ(boxes_[0], QStringLiteral("提示|请先勾选要清除的云数据项。"));
    EXPECT_TRUE(boxes_[1].startsWith(QStringLiteral("清除云数据|确定要清除以下云数据吗？\n\n")));
    EXPECT_TRUE(boxes_[1].contains(QStringLiteral("、")));
    EXPECT_EQ(after, QStringList{QStringLiteral("（暂无云数据，可到各管理窗口执行「数据上传」）")});
    EXPECT_FALSE(buttons_after);
    EXPECT_EQ(total_after, QStringLiteral("已使用：0 B"));
    EXPECT_TRUE(service_.stored_payload("alice", "tasks").empty());
    settle_until([&] { return window.findChildren<MembershipCenterDialog*>().isEmpty(); });
}

TEST_F(MembershipCenterTest, HostOutlivesItsRunningWorkerAndDropsTheLateResult)
{
    register_member(QStringLiteral("alice"), QStringLiteral("password1"));
    QWidget window;
    auto* host = new MembershipCenterDialog(&window); // its account check is running
    const QPointer<MembershipCenterDialog> alive(host);
    ASSERT_FALSE(cloud_workers(host).isEmpty());
    CloudWorker* worker = cloud_workers(host).first();
    std::atomic<bool> release{false};
    // A slow worker keeps the host alive until it ends.
    run_async(
        host,
        [&]() -> QVariant {
            while (!release)
                QThread::msleep(5);
            return {};
        },
        [](bool, const QVariant&) {});
    worker->wait();
    release_when_idle(host);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(alive);
    release = true;
    settle_until([&] { return alive.isNull(); });
}

// A registration or password change that the service carries out but
// answers too late: "取消" says that it may already have taken effect, as
// the service shows it has.
TEST_F(MembershipCenterTest, ACancelledChangeSaysItMayHaveTakenEffect)
{
    struct Case {
        const char* name;
        std::string action;
        std::function<void(MembershipCenterDialog&)> start;
        QString line;
        std::function<bool()> carried_out;
    };
    const std::vector<Case> cases = {
        {"register", "register",
         [](MembershipCenterDialog& dlg) {
             dlg.widgets().rg_user->setText(QStringLiteral("bob"));
             dlg.widgets().rg_pwd->setText(QStringLiteral("password1"));
             dlg.widgets().rg_pwd2->setText(QStringLiteral("password1"));
             dlg._do_register();
         },
         QStringLiteral("已取消等待，注册可能已生效。"), [&] { return service_.has_account("bob"); }},
        {"password change", "pwd_change",
         [](MembershipCenterDialog& dlg) {
             register_member(QStringLiteral("carol"), QStringLiteral("password1"));
             dlg.widgets().cp_old->setText(QStringLiteral("password1"));
             dlg.widgets().cp_new->setText(QStringLiteral("password2"));
             dlg.widgets().cp_new2->setText(QStringLiteral("password2"));
             dlg._do_change_pwd();
         },
         QStringLiteral("已取消等待，修改密码可能已生效。"),
         [&] { return service_.password_of("carol") == "password2"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MembershipCenterDialog dlg;
        settle_idle(dlg);
        service_.delay_replies(c.action, 600000);
        c.start(dlg);
        settle_until([&] {
            const auto actions = service_.actions();
            return std::count(actions.begin(), actions.end(), c.action) == 1;
        });
        dlg.widgets().cancel_btn->click();
        settle_idle(dlg);
        EXPECT_EQ(dlg.widgets().status_label->text(), c.line);
        EXPECT_TRUE(c.carried_out());
        EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
        service_.delay_replies(c.action, 0);
        wait_for_cloud_workers(&dlg);
    }
}

// A login whose reply never comes: "取消" and closing the window both stop it
// at once, without a second try and without an error box.
class HungLogin : public MembershipCenterTest {
protected:
    void SetUp() override
    {
        MembershipCenterTest::SetUp();
        register_member(QStringLiteral("alice"), QStringLiteral("password1"));
        logout();
        service_.delay_replies("login", 600000);
    }

    int logins() const
    {
        const auto actions = service_.actions();
        return int(std::count(actions.begin(), actions.end(), "login"));
    }

    void start_login(MembershipCenterDialog& dlg)
    {
        const int before = logins();
        dlg.widgets().li_user->setText(QStringLiteral("alice"));
        dlg.widgets().li_pwd->setText(QStringLiteral("password1"));
        dlg._do_login();
        settle_until([&] { return logins() == before + 1; });
        ASSERT_TRUE(dlg.busy());
    }
};

TEST_F(HungLogin, CancelEndsTheBusyStateWithoutAFailureBox)
{
    MembershipCenterDialog dlg;
    EXPECT_TRUE(dlg.widgets().cancel_btn->isHidden());
    start_login(dlg);
    EXPECT_FALSE(dlg.widgets().cancel_btn->isHidden());
    EXPECT_FALSE(dlg.widgets().login_btn->isEnabled());
    dlg.widgets().cancel_btn->click();
    EXPECT_EQ(dlg.widgets().status_label->text(), QStringLiteral("正在取消…"));
    settle_idle(dlg);
    EXPECT_EQ(dlg.widgets().status_label->text(), QStringLiteral("已取消。"));
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
    EXPECT_TRUE(dlg.widgets().cancel_btn->isHidden());
    EXPECT_TRUE(dlg.widgets().login_btn->isEnabled());
    EXPECT_EQ(logins(), 1); // stopped, not timed out and tried again
    EXPECT_FALSE(is_logged_in());

    // The next login is an ordinary one.
    service_.delay_replies("login", 0);
    dlg.widgets().li_pwd->setText(QStringLiteral("password1"));
    dlg._do_login();
    settle_idle(dlg);
    EXPECT_TRUE(is_logged_in());
}

TEST_F(HungLogin, ClosingTheWindowStopsTheCallAndDropsItsOutcome)
{
    auto* dlg = new MembershipCenterDialog;
    start_login(*dlg);
    const QPointer<CloudWorker> worker = cloud_workers(dlg).last();
    ASSERT_TRUE(worker && worker->isRunning());
    dlg->close();
    EXPECT_TRUE(worker->cancel_requested());
    delete dlg; // the worker leaves the window and ends on its own
    settle_until([&] { return worker.isNull(); });
    EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
    EXPECT_EQ(logins(), 1);
    EXPECT_FALSE(is_logged_in());
}

TEST_F(HungLogin, TheModalRunReturnsWithoutWaitingForTheCall)
{
    QWidget window;
    QPointer<CloudWorker> worker;
    scripts_[QStringLiteral("会员中心")] = [&](QDialog& dialog) {
        auto& dlg = static_cast<MembershipCenterDialog&>(dialog);
        start_login(dlg);
        worker = cloud_workers(&dlg).last();
    };
    open_membership(&window);
    ASSERT_TRUE(worker);
    EXPECT_TRUE(worker->cancel_requested());
    settle_until([&] { return worker.isNull() || worker->isFinished(); });
    EXPECT_EQ(logins(), 1);
}

} // namespace
