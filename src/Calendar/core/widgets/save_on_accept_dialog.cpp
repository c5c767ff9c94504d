#include "Calendar/core/widgets/save_on_accept_dialog.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/save_failure_text.h"
#include "Calendar/core/widgets/zh_dialogs.h"

namespace brindle {

void show_save_failure(QWidget* parent, const std::exception& error)
{
    _log_note(QStringLiteral("save failed: %1").arg(QString::fromUtf8(error.what())));
    ZhMessageBox::warning(parent, QStringLiteral("保存失败"), save_failure_text(error));
}

bool saved_or_reported(QWidget* parent, const std::function<void()>& write)
{
    try {
        write();
        return true;
    } catch (const std::exception& error) {
        show_save_failure(parent, error);
        return false;
    }
}

void SaveOnAcceptDialog::accept()
{
    if (save_ && !saved_or_reported(this, save_))
        return;
    QDialog::accept();
}

} // namespace brindle

#include "moc_save_on_accept_dialog.cpp"
