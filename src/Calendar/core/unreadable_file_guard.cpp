#include "Calendar/core/unreadable_file_guard.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/set_aside_listener.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace brindle {

void UnreadableFileGuard::remember(const QString& path, JsonLoadStatus status)
{
    pending_ = status == JsonLoadStatus::Unreadable && QFileInfo(path).isFile();
}

void UnreadableFileGuard::before_write(const QString& path)
{
    if (!pending_)
        return;
    pending_ = false;
    if (QFileInfo(path).isFile())
        set_aside_unreadable(path);
}

QString set_aside_unreadable(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    if (!QFile::copy(path, target)) {
        _log_note(QStringLiteral("unreadable file kept in place, copy failed: %1").arg(path));
        return {};
    }
    _log_note(QStringLiteral("unreadable file copied aside before overwrite: %1 -> %2").arg(path, target));
    notify_set_aside(path, target);
    return target;
}

} // namespace brindle
