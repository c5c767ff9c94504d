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
    ui_.tabs = new QTabWidget;
    ui_.tabs->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    ui_.tabs->addTab(_build_login_tab(), QStringLiteral("登录"));
    ui_.tabs->addTab(_build_register_tab(), QStringLiteral("注册"));
    ui_.tabs->addTab(_build_account_tab(), QStringLiteral("密码修改"));
    ui_.tabs->setCurrentIndex(0);
    connect(ui_.tabs, &QTabWidget::currentChanged, this, [this](int index) {
        _apply_tab_size(index);
        ui_.tabs->repaint();
    });
    layout->addWidget(ui_.tabs, 1);
    ui_.status_label = new QLabel;
    ui_.status_label->setTextFormat(Qt::PlainText);
    ui_.status_label->setWordWrap(true);
    ui_.cancel_btn = new QPushButton(QStringLiteral("取消"));
    ui_.cancel_btn->setVisible(false);
    connect(ui_.cancel_btn, &QPushButton::clicked, this, [this] { _cancel_busy(); });
    auto* status_row = new QHBoxLayout;
    status_row->addWidget(ui_.status_label, 1);
    status_row->addWidget(ui_.cancel_btn);
    layout->addLayout(status_row);
}

void MembershipCenterDialog::_set_info(const QString& text)
{
    if (ui_.status_label)
        ui_.status_label->setText(text);
}

void MembershipCenterDialog::_apply_tab_size(int idx)
{
    Q_UNUSED(idx); // every tab has the same size
    const QScreen* screen = QGuiApplication::primaryScreen();
    const auto [w, h] = _clamp_to_area(size_auth_, screen ? screen->availableGeometry() : QRect());
    setFixedSize(w, h);
    ui_.tabs->repaint();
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

QList<QPushButton*> MembershipCenterDialog::_all_buttons() const
{
    return {ui_.login_btn, ui_.register_btn, ui_.change_pwd_btn, ui_.logout_btn, ui_.login_logout_btn};
}

void MembershipCenterDialog::_set_busy(bool busy, const QString& msg)
{
    busy_ = busy;
    for (QPushButton* button : _all_buttons()) {
        if (button)
            button->setEnabled(!busy);
    }
    if (ui_.cancel_btn) {
        ui_.cancel_btn->setVisible(busy);
        ui_.cancel_btn->setEnabled(busy);
    }
    _set_info(msg);
}

void MembershipCenterDialog::_cancel_busy()
{
    if (!busy_ || cancelling_)
        return;
    cancelling_ = true;
    cancel_workers(this);
    ui_.cancel_btn->setEnabled(false);
    _set_info(QStringLiteral("正在取消…"));
}

void MembershipCenterDialog::_begin_change(const QString& msg, const QString& change)
{
    _set_busy(true, msg);
    change_ = change;
}

bool MembershipCenterDialog::_finish_busy(bool ok)
{
    const bool cancelled = cancelling_ && !ok;
    cancelling_ = false;
    // A change stopped by "取消" may have been carried out by the server.
    const QString cancelled_line =
        change_.isEmpty() ? QStringLiteral("已取消。") : QStringLiteral("已取消等待，%1可能已生效。").arg(change_);
    change_.clear();
    _set_busy(false, cancelled ? cancelled_line : QString());
    return cancelled;
}

void MembershipCenterDialog::_refresh_login_status()
{
    if (!ui_.login_status_bar)
        return;
    if (is_logged_in()) {
        const LoginInfo info = get_login_info();
        const QString name = info.username.isEmpty() ? info.account : info.username;
        ui_.login_status_bar->setText(QStringLiteral("登录状态：已登录\n账号：%1").arg(name));
        set_widget_style_sheet(ui_.login_status_bar,
                               QStringLiteral("padding:8px; border-radius:6px; background:#e8f6ec;color:#1a7f37;"));
    } else {
        ui_.login_status_bar->setText(QStringLiteral("登录状态：未登录"));
        set_widget_style_sheet(ui_.login_status_bar,
                               QStringLiteral("padding:8px; border-radius:6px; background:#fdecea;color:#c0392b;"));
    }
}

void MembershipCenterDialog::_sync_view()
{
    const bool logged = is_logged_in();
    ui_.login_form->setVisible(!logged);
    ui_.login_logged->setVisible(logged);
    _refresh_login_status();
    if (!has_cloud_api()) {
        _set_info(
            QStringLiteral("⚠ 缺少云服务模块 cloud_api，无法连接云端。\n请检查安装包是否完整（cloud_api 是否缺失）"));
        for (QPushButton* button : _all_buttons())
            button->setEnabled(false);
        return;
    }
    ui_.tabs->setCurrentIndex(logged ? 2 : 0);
    ui_.change_pwd_btn->setEnabled(logged);
    ui_.logout_btn->setEnabled(logged);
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
            // A failure is told as one; "no record" only when the service says so.
            const std::optional<Json> member = fetch_member_told(account);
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
