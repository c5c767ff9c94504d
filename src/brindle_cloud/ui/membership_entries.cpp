#include "brindle_cloud/ui/membership_entries.h"

#include "Calendar/core/crash_log.h"
#include "brindle_cloud/ui/cloud_dialog_helpers.h"
#include "brindle_cloud/ui/membership_center_dialog.h"
#include "brindle_cloud/run_async.h"

#include <cstring>

namespace brindle::cloud {

void open_membership(QWidget* parent)
{
    _show_modal(new MembershipCenterDialog(parent));
}

void open_devices(QWidget* parent)
{
    _open_member_subdialog(parent, "_open_devices");
}

void open_cloud_storage(QWidget* parent)
{
    _open_member_subdialog(parent, "_open_cloud_storage");
}

void _open_member_subdialog(QWidget* parent, const char* method_name)
{
    MembershipCenterDialog* host = nullptr;
    try {
        host = new MembershipCenterDialog(parent);
    } catch (...) {
        _log_exc(QStringLiteral("_open_member_subdialog"));
        return;
    }
    if (std::strcmp(method_name, "_open_devices") == 0)
        host->_open_devices();
    else if (std::strcmp(method_name, "_open_cloud_storage") == 0)
        host->_open_cloud_storage();
    else
        release_when_idle(host);
}

} // namespace brindle::cloud
