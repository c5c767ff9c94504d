// The account centre as host of the devices and cloud storage dialogs: each
// entry defers the build to the next event-loop turn, allows one dialog at a
// time, and a hidden host releases itself afterwards.
#include "brindle_cloud/ui/membership_center_dialog.h"

#include "Calendar/core/widgets/dialog_exec.h"
#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_module.h"
#include "brindle_cloud/cloud_status.h"
#include "brindle_cloud/run_async.h"
#include "brindle_cloud/ui/cloud_dialog_helpers.h"
#include "brindle_cloud/ui/cloud_storage_dialog.h"
#include "brindle_cloud/ui/devices_dialog.h"

namespace brindle::cloud {

void MembershipCenterDialog::_release_if_hidden_host()
{
    if (!isVisible())
        release_when_idle(this);
}

void MembershipCenterDialog::_place_sub_dialog(QDialog* dlg) const
{
    const QWidget* owner = parentWidget();
    if (isVisible() || !owner || !owner->isVisible())
        return;
    const QRect frame = owner->window()->frameGeometry();
    dlg->move(frame.center() - QPoint(dlg->width() / 2, dlg->height() / 2));
}

void MembershipCenterDialog::_open_devices()
{
    if (devices_open_)
        return;
    devices_open_ = true;
    if (!_defer(0, [this] { _open_devices_now(); }))
        _open_devices_now();
}

void MembershipCenterDialog::_open_devices_now()
{
    struct Tidy {
        MembershipCenterDialog* self_;
        ~Tidy()
        {
            self_->devices_open_ = false;
            self_->_release_if_hidden_host();
        }
    } tidy{this};
    _build_devices_dialog();
}

void MembershipCenterDialog::_build_devices_dialog()
{
    if (!has_cloud_api()) {
        _warn(this, QStringLiteral("依赖缺失"), cloud_status_text());
        return;
    }
    if (!is_logged_in()) {
        _warn(this, QStringLiteral("提示"), QStringLiteral("请先登录后再管理设备。"));
        return;
    }
    auto* dlg = new DevicesDialog(this);
    _place_sub_dialog(dlg);
    dlg->refresh();
    dlg->fetch_online();
    exec_dialog(dlg);
    cancel_workers(dlg); // a closed dialog never waits for the service
}

void MembershipCenterDialog::_open_cloud_storage()
{
    if (cloud_storage_open_)
        return;
    cloud_storage_open_ = true;
    if (!_defer(0, [this] { _open_cloud_storage_now(); }))
        _open_cloud_storage_now();
}

void MembershipCenterDialog::_open_cloud_storage_now()
{
    struct Tidy {
        MembershipCenterDialog* self_;
        ~Tidy()
        {
            self_->cloud_storage_open_ = false;
            self_->_release_if_hidden_host();
        }
    } tidy{this};
    _build_cloud_storage_dialog();
}

void MembershipCenterDialog::_build_cloud_storage_dialog()
{
    if (!has_cloud_api()) {
        _warn(this, QStringLiteral("依赖缺失"), cloud_status_text());
        return;
    }
    if (!is_logged_in()) {
        _warn(this, QStringLiteral("提示"), QStringLiteral("请先登录后再管理云空间。"));
        return;
    }
    auto* dlg = new CloudStorageDialog(this);
    _place_sub_dialog(dlg);
    dlg->refresh();
    exec_dialog(dlg);
    cancel_workers(dlg); // a closed dialog never waits for the service
}

} // namespace brindle::cloud
