#include "uiset/cloud_sync_port.h"

#include "Calendar/core/widgets/zh_dialogs.h"

namespace brindle {

void NullCloudSync::_cloud_sync(const QString&, const QString&, const QStringList&, std::function<void()>)
{
    ZhMessageBox::information(parent_ ? parent_() : nullptr, QStringLiteral("云端同步"),
                              QStringLiteral("云端同步功能暂不可用。"));
}

} // namespace brindle
