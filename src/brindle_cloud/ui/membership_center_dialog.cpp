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

MembershipCenterDialog::MembershipCenterDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("会员中心"));
    // Made here, never inside an event handler: _defer only starts it.
    _defer_timer = new QTimer(this);
    _defer_timer->setSingleShot(true);
    connect(_defer_timer, &QTimer::timeout, this, [this] { _run_deferred(); });
    _build_ui();
    _sync_view();
    if (has_cloud_api() && is_logged_in())
        _refresh();
}

void MembershipCenterDialog::_build_ui()
{
    auto* layout = new QVBoxLayout(this);
    tabs = new QTabWidget;
    tabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    tabs->addTab(_build_login_tab(), QStringLiteral("登录"));
    tabs->addTab(_build_register_tab(), QStringLiteral("注册"));
    tabs->addTab(_build_account_tab(), QStringLiteral("密码修改"));
    tabs->setCurrentIndex(0);
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) {
        _apply_tab_size(index);
        tabs->repaint();
    });
    layout->addWidget(tabs, 1);
    status_label = new QLabel;
    status_label->setWordWrap(true);
    layout->addWidget(status_label);
}

void MembershipCenterDialog::_set_info(const QString& text)
{
    if (status_label)
        status_label->setText(text);
}

void MembershipCenterDialog::_apply_tab_size(int idx)
{
    Q_UNUSED(idx);  // every tab has the same size
    const QScreen* screen = QGuiApplication::primaryScreen();
    const auto [w, h] = _clamp_to_area(_size_auth, screen ? screen->availableGeometry() : QRect());
    setFixedSize(w, h);
    tabs->repaint();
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
    if (!_first_shown) {
        _first_shown = true;
        _apply_tab_size();
    }
}

void MembershipCenterDialog::closeEvent(QCloseEvent* event)
{
    wait_workers(this);
    QDialog::closeEvent(event);
}

bool MembershipCenterDialog::_defer(double ms, std::function<void()> fn)
{
    if (!_defer_timer) {
        _defer_pending = nullptr;
        return false;
    }
    _defer_pending = std::move(fn);
    const double bounded = std::isfinite(ms) ? std::clamp(ms, 0.0, 2147483647.0) : 0.0;
    _defer_timer->start(static_cast<int>(bounded));
    return true;
}

void MembershipCenterDialog::_run_deferred()
{
    std::function<void()> fn = std::move(_defer_pending);
    _defer_pending = nullptr;
    if (!fn)
        return;
    try {
        fn();
    } catch (const std::exception&) {
        // A deferred step that fails leaves the dialog as it was.
        _log_exc(QStringLiteral("MembershipCenterDialog._run_deferred"));
    }
}

QList<QPushButton*> MembershipCenterDialog::_all_buttons() const
{
    return {login_btn, register_btn, change_pwd_btn, logout_btn, login_logout_btn};
}

void MembershipCenterDialog::_set_busy(bool busy, const QString& msg)
{
    _busy = busy;
    for (QPushButton* button : _all_buttons()) {
        if (button)
            button->setEnabled(!busy);
    }
    _set_info(msg);
}

void MembershipCenterDialog::_refresh_login_status()
{
    if (!login_status_bar)
        return;
    if (is_logged_in()) {
        const LoginInfo info = get_login_info();
        const QString name = info.username.isEmpty() ? info.account : info.username;
        login_status_bar->setText(QStringLiteral("登录状态：已登录\n账号：%1").arg(name));
        set_widget_style_sheet(login_status_bar,
                               QStringLiteral("padding:8px; border-radius:6px; background:#e8f6ec;color:#1a7f37;"));
    } else {
        login_status_bar->setText(QStringLiteral("登录状态：未登录"));
        set_widget_style_sheet(login_status_bar,
                               QStringLiteral("padding:8px; border-radius:6px; background:#fdecea;color:#c0392b;"));
    }
}

void MembershipCenterDialog::_sync_view()
{
    const bool logged = is_logged_in();
    login_form->setVisible(!logged);
    login_logged->setVisible(logged);
    _refresh_login_status();
    if (!has_cloud_api()) {
        _set_info(QStringLiteral("⚠ 缺少云服务模块 cloud_api，无法连接云端。\n请检查安装包是否完整（cloud_api 是否缺失）"));
        for (QPushButton* button : _all_buttons())
            button->setEnabled(false);
        return;
    }
    tabs->setCurrentIndex(logged ? 2 : 0);
    change_pwd_btn->setEnabled(logged);
    logout_btn->setEnabled(logged);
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
    _set_busy(false);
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
