#include "Calendar/app/data_folder_notice.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/save_failure_text.h"
#include "Calendar/core/widgets/zh_dialogs.h"

namespace brindle {

bool tell_if_data_folder_unwritable(QWidget* window)
{
    const QString problem = data_folder_write_problem(data_dir());
    if (problem.isEmpty())
        return true;
    _log_note(QStringLiteral("data folder cannot be written: %1").arg(data_dir()));
    ZhMessageBox::warning(window, QStringLiteral("数据文件夹无法写入"), problem);
    return false;
}

} // namespace brindle
