#include "file_extract/fm_rename_report.h"

namespace brindle {

void FmRenameReport::add_failure(const QString& old_name, const QString& new_name, const QString& reason)
{
    ++failed_;
    if (shown_.size() < kShown)
        shown_ << QStringLiteral("%1 → %2（%3）").arg(old_name, new_name, reason);
}

void FmRenameReport::clear()
{
    done_ = 0;
    failed_ = 0;
    shown_.clear();
}

QString FmRenameReport::failures_text() const
{
    if (failed_ == 0)
        return QString();
    QString text = QStringLiteral("失败 %1 个：").arg(failed_) + shown_.join(QStringLiteral("；"));
    if (failed_ > shown_.size())
        text += QStringLiteral("；等 %1 个").arg(failed_);
    return text;
}

} // namespace brindle
