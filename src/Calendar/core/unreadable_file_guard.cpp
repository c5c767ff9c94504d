#include "Calendar/core/unreadable_file_guard.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/set_aside_listener.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <unistd.h>
#include <vector>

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

namespace {

bool taken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// A link is kept aside as the same link: copying what it points at would put
// a copy of another file (of anything the link names) into the data folder.
bool copy_link(const QString& link, const QString& target)
{
    std::vector<char> text(PATH_MAX + 1);
    const ssize_t n = ::readlink(QFile::encodeName(link).constData(), text.data(), text.size() - 1);
    if (n < 0)
        return false;
    text[std::size_t(n)] = '\0';
    return ::symlink(text.data(), QFile::encodeName(target).constData()) == 0;
}

} // namespace

QString set_aside_unreadable(const QString& path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".corrupt-") + stamp;
    for (int n = 1; taken(target); ++n)
        target = path + QStringLiteral(".corrupt-") + stamp + QLatin1Char('-') + QString::number(n);
    const bool copied = QFileInfo(path).isSymLink() ? copy_link(path, target) : QFile::copy(path, target);
    if (!copied) {
        _log_note(QStringLiteral("unreadable file kept in place, copy failed: %1").arg(path));
        return {};
    }
    _log_note(QStringLiteral("unreadable file copied aside before overwrite: %1 -> %2").arg(path, target));
    notify_set_aside(path, target);
    return target;
}

} // namespace brindle
