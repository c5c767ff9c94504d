#include "Calendar/app/data_set_sync.h"

#include "Calendar/core/widgets/zh_dialogs.h"

namespace brindle {

void DataSetSync::_cloud_sync(const QString& mode, const QString& module, const QStringList& file_paths,
                              std::function<void()> reload_fn, std::function<void()> refresh_ui)
{
    if (!backend_) {
        ZhMessageBox::information(parent_, QStringLiteral("提示"),
                                  QStringLiteral("云端模块未加载（brindle_cloud 缺失）。"));
        return;
    }
    backend_(mode, module, file_paths, std::move(reload_fn), std::move(refresh_ui));
}

} // namespace brindle
