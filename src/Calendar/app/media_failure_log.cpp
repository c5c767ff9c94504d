#include "Calendar/app/media_failure_log.h"

#include "Calendar/core/crash_log.h"

namespace brindle {

void MediaFailureLog::note(const QString& path, const QString& reason, const QString& detail)
{
    QString line = QStringLiteral("无法播放 %1：%2").arg(path, reason);
    if (!detail.isEmpty())
        line += QStringLiteral("（%1）").arg(detail);
    if (written_.contains(line))
        return;
    written_.insert(line);
    _log_note(line);
}

} // namespace brindle
