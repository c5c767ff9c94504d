// The frame of the account centre: tabs, size, status line, busy state, the
// view's alignment with the login state, the account check and the deferral.
#include "brindle_cloud/ui/membership_center_dialog.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "brindle_cloud/account_ops.h"
#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/run_async.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace brindle::cloud {

MembershipCenterDialog::MembershipCenterDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("会员中心"));
    // Made here, never inside an event handler: _defer only starts it.
    defer_timer_ = new QTimer(this);
    defer_timer_->setSingleShot(true);
    connect(defer_timer_, &QTimer::timeout, this, [this] { _run_deferred(); });
    _build_ui();
    _sync_view();
    if (has_cloud_api() && is_logged_in())
        _refresh();
}

void MembershipCenterDialog::_build_ui()
{
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget;
    tabs_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    tabs_->addTab(_build_login_tab(), QStringLiteral("登录"));
    tabs_->addTab(_build_register_tab(), QStringLiteral("注册"));
    tabs_->addTab(_build_account_tab(), QStringLiteral("密码修改"));
    tabs_->setCurrentIndex(0);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        _apply_tab_size(index);
        tabs_->repaint();
    });
    layout->addWidget(tabs_, 1);
    status_label_ = new QLabel;
    status_label_->setWordWrap(true);
    cancel_btn_ = new QPushButton(QStringLiteral("取消"));
    cancel_btn_->setVisible(false);
    connect(cancel_btn_, &QPushButton::clicked, this, [this] { _cancel_busy(); });
    auto* status_row = new QHBoxLayout;
    status_row->addWidget(status_label_, 1);
    status_row->addWidget(cancel_btn_);
    layout->addLayout(status_row);
}

void MembershipCenterDialog::_set_info(const QString& text)
{
    if (status_label_)
        status_label_->setText(text);
}

void MembershipCenterDialog::_apply_tab_size(int idx)
{
    Q_UNUSED(idx); // every tab has the same size
    const QScreen* screen = QGuiApplication::primaryScreen();
    const auto [w, h] = _clamp_to_area(size_auth_, screen ? screen->availableGeometry() : QRect());
    setFixedSize(w, h);
    tabs_->repaint();
    update();
}

std::pair<int, int> MembershipCenterDialog::_clamp_to_area(std::pair<int, int> size, const QRect& area)
{
    if (area.isEmpty())
        return size;
    return {std::min(size.first, area.width()), std::min(size.second, area.height())};
}

void MembershipCenterDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!first_shown_) {
        first_shown_ = true;
        _apply_tab_size();
    }
}

void MembershipCenterDialog::closeEvent(QCloseEvent* event)
{
    cancel_workers(this);
    QDialog::closeEvent(event);
}

bool MembershipCenterDialog::_defer(double ms, std::function<void()> fn)
{
    if (!defer_timer_) {
        defer_pending_ = nullptr;
        return false;
    }
    defer_pending_ = std::move(fn);
    const double bounded = std::isfinite(ms) ? std::clamp(ms, 0.0, 2147483647.0) : 0.0;
    defer_timer_->start(static_cast<int>(bounded));
    return true;
}

void MembershipCenterDialog::_run_deferred()
{
    std::function<void()> fn = std::move(defer_pending_);
    defer_pending_ = nullptr;
    if (!fn)
        return;
    try {
        fn();
    } catch (const std::exception&) {
        // A deferred step that fails leaves the dialog as it was.
        _log_exc(QStringLiteral("MembershipCenterDialog._run_deferred"));
    }
}

MembershipCenterDialog::Widgets MembershipCenterDialog::widgets() const
{
    return {
        .tabs = tabs_,
        .status_label = status_label_,
        .cancel_btn = cancel_btn_,
        .login_status_bar = login_status_bar_,
        .login_form = login_form_,
        .login_logged = login_logged_,
        .li_user = li_user_,
        .li_pwd = li_pwd_,
        .login_btn = login_btn_,
        .login_logout_btn = login_logout_btn_,
        .rg_user = rg_user_,
        .rg_pwd = rg_pwd_,
        .rg_pwd2 = rg_pwd2_,
        .rg_email = rg_email_,
        .register_btn = register_btn_,
        .cp_old = cp_old_,
        .cp_new = cp_new_,
        .cp_new2 = cp_new2_,
        .change_pwd_btn = change_pwd_btn_,
        .logout_btn = logout_btn_,
    };
}

QList<QPushButton*> MembershipCenterDialog::_all_buttons() const
{
    return {login_btn_, register_btn_, change_pwd_btn_, logout_btn_, login_logout_btn_};
}

void MembershipCenterDialog::_set_busy(bool busy, const QString& msg)
{
    busy_ = busy;
    for (QPushButton* button : _all_buttons()) {
        if (button)
            button->setEnabled(!busy);
    }
    if (cancel_btn_) {
        cancel_btn_->setVisible(busy);
        cancel_btn_->setEnabled(busy);
    }
    _set_info(msg);
}

void MembershipCenterDialog::_cancel_busy()
{
    if (!busy_ || cancelling_)
        return;
    cancelling_ = true;
    cancel_workers(this);
    cancel_btn_->setEnabled(false);
    _set_info(QStringLiteral("正在取消…"));
}

bool MembershipCenterDialog::_finish_busy(bool ok)
{
    const bool cancelled = cancelling_ && !ok;
    cancelling_ = false;
    _set_busy(false, cancelled ? QStringLiteral("已取消。") : QString());
    return cancelled;
}

void MembershipCenterDialog::_refresh_login_status()
{
    if (!login_status_bar_)
        return;
    if (is_logged_in()) {
        const LoginInfo info = get_login_info();
        const QString name = info.username.isEmpty() ? info.account : info.username;
        login_status_bar_->setText(QStringLiteral("登录状态：已登录\n账号：%1").arg(name));
        set_widget_style_sheet(login_status_bar_,
                               QStringLiteral("padding:8px; border-radius:6px; background:#e8f6ec;color:#1a7f37;"));
    } else {
        login_status_bar_->setText(QStringLiteral("登录状态：未登录"));
        set_widget_style_sheet(login_status_bar_,
                               QStringLiteral("padding:8px; border-radius:6px; background:#fdecea;color:#c0392b;"));
    }
}

void MembershipCenterDialog::_sync_view()
{
    const bool logged = is_logged_in();
    login_form_->setVisible(!logged);
    login_logged_->setVisible(logged);
    _refresh_login_status();
    if (!has_cloud_api()) {
        _set_info(
            QStringLiteral("⚠ 缺少云服务模块 cloud_api，无法连接云端。\n请检查安装包是否完整（cloud_api 是否缺失）"));
        for (QPushButton* button : _all_buttons())
            button->setEnabled(false);
        return;
    }
    tabs_->setCurrentIndex(logged ? 2 : 0);
    change_pwd_btn_->setEnabled(logged);
    logout_btn_->setEnabled(logged);
}

void MembershipCenterDialog::_refresh()
{
    if (!has_cloud_api() || !is_logged_in()) {
        _sync_view();
        return;
    }
    _set_busy(true, QStringLiteral("正在从云端获取会员信息…"));
    const QString account = get_account();
    run_async(
        this,
        [account]() -> QVariant {
            const std::optional<Json> member = fetch_member(account);
            if (!member || member->empty())
                return {};
            return QString::fromStdString(member->dump());
        },
        [this](bool ok, const QVariant& res) { _on_refresh(ok, res); });
}

void MembershipCenterDialog::_on_refresh(bool ok, const QVariant& res)
{
    if (_finish_busy(ok))
        return;
    if (!ok) {
        _set_info(QStringLiteral("加载会员信息失败：%1").arg(res.toString()));
        return;
    }
    if (!res.isValid() || res.toString().isEmpty()) {
        _set_info(QStringLiteral("云端未找到当前账号（%1）的会员记录，可能已被删除。请重新注册或联系管理员。")
                      .arg(get_account()));
        return;
    }
    _refresh_login_status();
}

} // namespace brindle::cloud

#include "moc_membership_center_dialog.cpp"
