// The account centre's three tabs and their actions: login, registration,
// password change and logout.
#include "brindle_cloud/ui/membership_center_dialog.h"

#include "Calendar/core/widgets/dialog_enter_keys.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "brindle_cloud/account_ops.h"
#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/credentials.h"
#include "brindle_cloud/run_async.h"
#include "brindle_cloud/ui/cloud_dialog_helpers.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace brindle::cloud {
namespace membership_tabs {

QLabel* wrapped_label(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText); // it may quote the account's name
    label->setWordWrap(true);
    return label;
}

void set_echo(QLineEdit* edit, bool shown)
{
    edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
}

} // namespace membership_tabs

using membership_tabs::set_echo;
using membership_tabs::wrapped_label;

QWidget* MembershipCenterDialog::_build_login_tab()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    ui_.login_status_bar = wrapped_label(QStringLiteral("登录状态：未登录"));
    layout->addWidget(ui_.login_status_bar);

    ui_.login_form = new QWidget;
    auto* form_layout = new QVBoxLayout(ui_.login_form);
    form_layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(QStringLiteral("已有账号登录"));
    auto* form = new QFormLayout(group);
    ui_.li_user = new QLineEdit;
    ui_.li_user->setPlaceholderText(QStringLiteral("用户名"));
    ui_.li_user->setText(get_login_info().username);
    ui_.li_pwd = _pwd_edit(QStringLiteral("密码"));
    li_show_ = new QPushButton(QStringLiteral("显示密码"));
    li_show_->setCheckable(true);
    connect(li_show_, &QPushButton::toggled, this, [this](bool on) { set_echo(ui_.li_pwd, on); });
    form->addRow(QStringLiteral("用户名："), ui_.li_user);
    form->addRow(QStringLiteral("密码："), ui_.li_pwd);
    form->addRow(QString(), li_show_);
    form_layout->addWidget(group);
    // Enter anywhere in the form logs in, and only once.
    enter_runs({ui_.li_user, ui_.li_pwd}, [this] { _do_login(); });

    auto* buttons = new QHBoxLayout;
    ui_.login_btn = new QPushButton(QStringLiteral("登录"));
    ui_.login_btn->setDefault(true);
    connect(ui_.login_btn, &QPushButton::clicked, this, [this] { _do_login(); });
    goto_reg_btn_ = new QPushButton(QStringLiteral("没有账号？去注册"));
    connect(goto_reg_btn_, &QPushButton::clicked, this, [this] { ui_.tabs->setCurrentIndex(1); });
    buttons->addWidget(ui_.login_btn);
    buttons->addWidget(goto_reg_btn_);
    form_layout->addLayout(buttons);
    form_layout->addWidget(
        wrapped_label(QStringLiteral("忘记密码？请到「留言交流」留言，或联系管理员在数据库中重置。")));
    layout->addWidget(ui_.login_form);

    ui_.login_logged = new QWidget;
    auto* logged_layout = new QVBoxLayout(ui_.login_logged);
    logged_layout->setContentsMargins(0, 0, 0, 0);
    ui_.login_logout_btn = new QPushButton(QStringLiteral("退出登录"));
    connect(ui_.login_logout_btn, &QPushButton::clicked, this, [this] { _do_logout(); });
    logged_layout->addWidget(ui_.login_logout_btn);
    logged_layout->addStretch();
    ui_.login_logged->hide();
    layout->addWidget(ui_.login_logged);
    ui_.login_status_bar->setFont(ui_.login_logout_btn->font());

    layout->addWidget(wrapped_label(
        QStringLiteral("说明：账号与会员数据加密保存在远程数据库，密码采用PBKDF2-SHA256加盐哈希存储，不保存明文。"
                       "登录后上传的数据会用「账号+密码」派生的密钥加密。")));
    layout->addStretch();
    return page;
}

QWidget* MembershipCenterDialog::_build_register_tab()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("注册新账号"));
    auto* form = new QFormLayout(group);
    ui_.rg_user = new QLineEdit;
    ui_.rg_user->setPlaceholderText(QStringLiteral("3–32 个字符，不含空格与特殊符号"));
    ui_.rg_pwd = _pwd_edit(QStringLiteral("至少 %1 位").arg(PASSWORD_MIN_LEN));
    ui_.rg_pwd2 = _pwd_edit(QStringLiteral("再次输入密码"));
    ui_.rg_email = new QLineEdit;
    ui_.rg_email->setPlaceholderText(QStringLiteral("邮箱（可选，用于找回账号）"));
    rg_show_ = new QPushButton(QStringLiteral("显示密码"));
    rg_show_->setCheckable(true);
    connect(rg_show_, &QPushButton::toggled, this, [this](bool on) {
        set_echo(ui_.rg_pwd, on);
        set_echo(ui_.rg_pwd2, on);
    });
    form->addRow(QStringLiteral("用户名："), ui_.rg_user);
    form->addRow(QStringLiteral("密码："), ui_.rg_pwd);
    form->addRow(QStringLiteral("确认密码："), ui_.rg_pwd2);
    form->addRow(QStringLiteral("邮箱："), ui_.rg_email);
    form->addRow(QString(), rg_show_);
    layout->addWidget(group);
    enter_runs({ui_.rg_user, ui_.rg_pwd, ui_.rg_pwd2, ui_.rg_email}, [this] { _do_register(); });

    auto* buttons = new QHBoxLayout;
    ui_.register_btn = new QPushButton(QStringLiteral("立即注册"));
    connect(ui_.register_btn, &QPushButton::clicked, this, [this] { _do_register(); });
    goto_login_btn_ = new QPushButton(QStringLiteral("已有账号？去登录"));
    connect(goto_login_btn_, &QPushButton::clicked, this, [this] { ui_.tabs->setCurrentIndex(0); });
    buttons->addWidget(ui_.register_btn);
    buttons->addWidget(goto_login_btn_);
    layout->addLayout(buttons);
    layout->addWidget(wrapped_label(
        QStringLiteral("重要：请牢记密码。云端备份使用「账号+"
                       "密码」派生密钥加密，密码丢失或修改将无法解密已上传的数据，需找回或改回原密码。")));
    layout->addStretch();
    return page;
}

QWidget* MembershipCenterDialog::_build_account_tab()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* group = new QGroupBox(QStringLiteral("修改密码"));
    auto* form = new QFormLayout(group);
    ui_.cp_old = _pwd_edit(QStringLiteral("当前密码"));
    ui_.cp_new = _pwd_edit(QStringLiteral("新密码，至少 %1 位").arg(PASSWORD_MIN_LEN));
    ui_.cp_new2 = _pwd_edit(QStringLiteral("确认新密码"));
    form->addRow(QStringLiteral("旧密码："), ui_.cp_old);
    form->addRow(QStringLiteral("新密码："), ui_.cp_new);
    form->addRow(QStringLiteral("确认新密码："), ui_.cp_new2);
    layout->addWidget(group);
    enter_runs({ui_.cp_old, ui_.cp_new, ui_.cp_new2}, [this] { _do_change_pwd(); });

    auto* buttons = new QHBoxLayout;
    ui_.change_pwd_btn = new QPushButton(QStringLiteral("提交修改"));
    connect(ui_.change_pwd_btn, &QPushButton::clicked, this, [this] { _do_change_pwd(); });
    ui_.logout_btn = new QPushButton(QStringLiteral("退出登录"));
    connect(ui_.logout_btn, &QPushButton::clicked, this, [this] { _do_logout(); });
    buttons->addWidget(ui_.change_pwd_btn);
    buttons->addWidget(ui_.logout_btn);
    layout->addLayout(buttons);
    layout->addWidget(
        wrapped_label(QStringLiteral("提示：修改密码后，数据密钥会随新密码重新派生。\n"
                                     "建议改密后到各管理窗口重新执行一次「数据上传」，以便后续能用新密码解密。")));
    layout->addStretch();
    return page;
}

// ---------------------------------------------------------------- login

void MembershipCenterDialog::_do_login()
{
    if (busy_)
        return;
    const QString user = trim_unicode(ui_.li_user->text());
    const QString pwd = ui_.li_pwd->text();
    if (const auto problem = validate_credentials(user, pwd, std::nullopt, false)) {
        _warn(this, QStringLiteral("提示"), *problem);
        return;
    }
    _set_busy(true, QStringLiteral("正在登录…"));
    run_async(
        this,
        [user, pwd]() -> QVariant {
            login_member(user, pwd);
            return true;
        },
        [this](bool ok, const QVariant& res) { _on_login(ok, res); });
}

void MembershipCenterDialog::_on_login(bool ok, const QVariant& res)
{
    if (_finish_busy(ok))
        return;
    if (!ok) {
        _err(this, QStringLiteral("登录失败"), res.toString());
        return;
    }
    ui_.li_pwd->clear();
    _info(this, QStringLiteral("登录成功"), QStringLiteral("欢迎回来，%1！").arg(get_login_info().username));
    _sync_view();
    _refresh();
}

void MembershipCenterDialog::_do_register()
{
    if (busy_)
        return;
    const QString user = trim_unicode(ui_.rg_user->text());
    const QString pwd = ui_.rg_pwd->text();
    const QString confirm = ui_.rg_pwd2->text();
    const QString email = trim_unicode(ui_.rg_email->text());
    if (const auto problem = validate_credentials(user, pwd, confirm, true)) {
        _warn(this, QStringLiteral("提示"), *problem);
        return;
    }
    _begin_change(QStringLiteral("正在注册…"), QStringLiteral("注册"));
    run_async(
        this,
        [user, pwd, email]() -> QVariant {
            register_member(user, pwd, email);
            return true;
        },
        [this](bool ok, const QVariant& res) { _on_register(ok, res); });
}

void MembershipCenterDialog::_on_register(bool ok, const QVariant& res)
{
    if (_finish_busy(ok))
        return;
    if (!ok) {
        _err(this, QStringLiteral("注册失败"), res.toString());
        return;
    }
    ui_.rg_pwd->clear();
    ui_.rg_pwd2->clear();
    _info(this, QStringLiteral("注册成功"),
          QStringLiteral("账号「%1」注册成功，已自动登录。\n\n请牢记密码：云端备份的解密依赖它。").arg(get_account()));
    _sync_view();
    _refresh();
}

// ---------------------------------------------------------------- password and logout

void MembershipCenterDialog::_do_change_pwd()
{
    if (busy_)
        return;
    if (!is_logged_in()) {
        _warn(this, QStringLiteral("提示"), QStringLiteral("请先登录后再修改密码"));
        return;
    }
    const QString old_pwd = ui_.cp_old->text();
    const QString new_pwd = ui_.cp_new->text();
    const QString confirm = ui_.cp_new2->text();
    if (old_pwd.isEmpty()) {
        _warn(this, QStringLiteral("提示"), QStringLiteral("请输入当前密码"));
        return;
    }
    if (const auto problem = validate_credentials(get_account(), new_pwd, confirm, true)) {
        _warn(this, QStringLiteral("提示"), *problem);
        return;
    }
    const QString account = get_account();
    _begin_change(QStringLiteral("正在修改密码…"), QStringLiteral("修改密码"));
    run_async(
        this,
        [account, old_pwd, new_pwd, confirm]() -> QVariant {
            return change_password(account, old_pwd, new_pwd, confirm);
        },
        [this](bool ok, const QVariant& res) { _on_change_pwd(ok, res); });
}

void MembershipCenterDialog::_on_change_pwd(bool ok, const QVariant& res)
{
    if (_finish_busy(ok))
        return;
    if (!ok) {
        _err(this, QStringLiteral("修改失败"), res.toString());
        return;
    }
    ui_.cp_old->clear();
    ui_.cp_new->clear();
    ui_.cp_new2->clear();
    _info(this, QStringLiteral("修改成功"),
          QStringLiteral("密码已更新，数据密钥已同步更新。\n建议到各管理窗口重新执行一次「数据上传」。"));
}

void MembershipCenterDialog::_do_logout()
{
    const int answer =
        ZhMessageBox::question(this, QStringLiteral("退出登录"),
                               QStringLiteral("确定退出当前账号吗？\n（云端数据保留，重新登录即可继续使用）"),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    logout();
    ui_.li_pwd->clear();
    _info(this, QStringLiteral("已退出"), QStringLiteral("已退出登录。"));
    _sync_view();
}

} // namespace brindle::cloud
