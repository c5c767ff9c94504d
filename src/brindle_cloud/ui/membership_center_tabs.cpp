// The account centre's three tabs and their actions: login, registration,
// password change and logout.
#include "brindle_cloud/ui/membership_center_dialog.h"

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

    login_status_bar_ = wrapped_label(QStringLiteral("登录状态：未登录"));
    layout->addWidget(login_status_bar_);

    login_form_ = new QWidget;
    auto* form_layout = new QVBoxLayout(login_form_);
    form_layout->setContentsMargins(0, 0, 0, 0);
    auto* group = new QGroupBox(QStringLiteral("已有账号登录"));
    auto* form = new QFormLayout(group);
    li_user_ = new QLineEdit;
    li_user_->setPlaceholderText(QStringLiteral("用户名"));
    li_user_->setText(get_login_info().username);
    li_pwd_ = _pwd_edit(QStringLiteral("密码"));
    connect(li_pwd_, &QLineEdit::returnPressed, this, [this] { _do_login(); });
    li_show_ = new QPushButton(QStringLiteral("显示密码"));
    li_show_->setCheckable(true);
    connect(li_show_, &QPushButton::toggled, this, [this](bool on) { set_echo(li_pwd_, on); });
    form->addRow(QStringLiteral("用户名："), li_user_);
    form->addRow(QStringLiteral("密码："), li_pwd_);
    form->addRow(QString(), li_show_);
    form_layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    login_btn_ = new QPushButton(QStringLiteral("登录"));
    login_btn_->setDefault(true);
    connect(login_btn_, &QPushButton::clicked, this, [this] { _do_login(); });
    goto_reg_btn_ = new QPushButton(QStringLiteral("没有账号？去注册"));
    connect(goto_reg_btn_, &QPushButton::clicked, this, [this] { tabs_->setCurrentIndex(1); });
    buttons->addWidget(login_btn_);
    buttons->addWidget(goto_reg_btn_);
    form_layout->addLayout(buttons);
    form_layout->addWidget(
        wrapped_label(QStringLiteral("忘记密码？请到「留言交流」留言，或联系管理员在数据库中重置。")));
    layout->addWidget(login_form_);

    login_logged_ = new QWidget;
    auto* logged_layout = new QVBoxLayout(login_logged_);
    logged_layout->setContentsMargins(0, 0, 0, 0);
    login_logout_btn_ = new QPushButton(QStringLiteral("退出登录"));
    connect(login_logout_btn_, &QPushButton::clicked, this, [this] { _do_logout(); });
    logged_layout->addWidget(login_logout_btn_);
    logged_layout->addStretch();
    login_logged_->hide();
    layout->addWidget(login_logged_);
    login_status_bar_->setFont(login_logout_btn_->font());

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
    rg_user_ = new QLineEdit;
    rg_user_->setPlaceholderText(QStringLiteral("3–32 个字符，不含空格与特殊符号"));
    rg_pwd_ = _pwd_edit(QStringLiteral("至少 %1 位").arg(PASSWORD_MIN_LEN));
    rg_pwd2_ = _pwd_edit(QStringLiteral("再次输入密码"));
    connect(rg_pwd2_, &QLineEdit::returnPressed, this, [this] { _do_register(); });
    rg_email_ = new QLineEdit;
    rg_email_->setPlaceholderText(QStringLiteral("邮箱（可选，用于找回账号）"));
    rg_show_ = new QPushButton(QStringLiteral("显示密码"));
    rg_show_->setCheckable(true);
    connect(rg_show_, &QPushButton::toggled, this, [this](bool on) {
        set_echo(rg_pwd_, on);
        set_echo(rg_pwd2_, on);
    });
    form->addRow(QStringLiteral("用户名："), rg_user_);
    form->addRow(QStringLiteral("密码："), rg_pwd_);
    form->addRow(QStringLiteral("确认密码："), rg_pwd2_);
    form->addRow(QStringLiteral("邮箱："), rg_email_);
    form->addRow(QString(), rg_show_);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    register_btn_ = new QPushButton(QStringLiteral("立即注册"));
    connect(register_btn_, &QPushButton::clicked, this, [this] { _do_register(); });
    goto_login_btn_ = new QPushButton(QStringLiteral("已有账号？去登录"));
    connect(goto_login_btn_, &QPushButton::clicked, this, [this] { tabs_->setCurrentIndex(0); });
    buttons->addWidget(register_btn_);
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
    cp_old_ = _pwd_edit(QStringLiteral("当前密码"));
    cp_new_ = _pwd_edit(QStringLiteral("新密码，至少 %1 位").arg(PASSWORD_MIN_LEN));
    cp_new2_ = _pwd_edit(QStringLiteral("确认新密码"));
    form->addRow(QStringLiteral("旧密码："), cp_old_);
    form->addRow(QStringLiteral("新密码："), cp_new_);
    form->addRow(QStringLiteral("确认新密码："), cp_new2_);
    layout->addWidget(group);

    auto* buttons = new QHBoxLayout;
    change_pwd_btn_ = new QPushButton(QStringLiteral("提交修改"));
    connect(change_pwd_btn_, &QPushButton::clicked, this, [this] { _do_change_pwd(); });
    logout_btn_ = new QPushButton(QStringLiteral("退出登录"));
    connect(logout_btn_, &QPushButton::clicked, this, [this] { _do_logout(); });
    buttons->addWidget(change_pwd_btn_);
    buttons->addWidget(logout_btn_);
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
    const QString user = trim_unicode(li_user_->text());
    const QString pwd = li_pwd_->text();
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
    li_pwd_->clear();
    _info(this, QStringLiteral("登录成功"), QStringLiteral("欢迎回来，%1！").arg(get_login_info().username));
    _sync_view();
    _refresh();
}

void MembershipCenterDialog::_do_register()
{
    if (busy_)
        return;
    const QString user = trim_unicode(rg_user_->text());
    const QString pwd = rg_pwd_->text();
    const QString confirm = rg_pwd2_->text();
    const QString email = trim_unicode(rg_email_->text());
    if (const auto problem = validate_credentials(user, pwd, confirm, true)) {
        _warn(this, QStringLiteral("提示"), *problem);
        return;
    }
    _set_busy(true, QStringLiteral("正在注册…"));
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
    rg_pwd_->clear();
    rg_pwd2_->clear();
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
    const QString old_pwd = cp_old_->text();
    const QString new_pwd = cp_new_->text();
    const QString confirm = cp_new2_->text();
    if (old_pwd.isEmpty()) {
        _warn(this, QStringLiteral("提示"), QStringLiteral("请输入当前密码"));
        return;
    }
    if (const auto problem = validate_credentials(get_account(), new_pwd, confirm, true)) {
        _warn(this, QStringLiteral("提示"), *problem);
        return;
    }
    const QString account = get_account();
    _set_busy(true, QStringLiteral("正在修改密码…"));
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
    cp_old_->clear();
    cp_new_->clear();
    cp_new2_->clear();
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
    li_pwd_->clear();
    _info(this, QStringLiteral("已退出"), QStringLiteral("已退出登录。"));
    _sync_view();
}

} // namespace brindle::cloud
