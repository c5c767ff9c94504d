#include "platform/single_instance.h"

#include <QDir>
#include <QHash>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace brindle {

namespace {

// A suffix is free text from the environment; it must not reach outside the
// runtime folder when it becomes part of a file name.
QString file_safe(QString name)
{
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name;
}

// Lock descriptors by key, held for the life of the process.
QHash<QString, int>& held_locks()
{
    static QHash<QString, int> locks;
    return locks;
}

} // namespace

QString _instance_suffix()
{
    return qEnvironmentVariable("BRINDLECAL_INSTANCE_SUFFIX").trimmed();
}

QString _single_instance_key()
{
    return QStringLiteral("BrindleCalendar-Unique-Instance-v1") + _instance_suffix();
}

QString _instance_runtime_dir()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

QString _single_instance_lock_path(const QString& key)
{
    return _instance_runtime_dir() + QLatin1Char('/') + file_safe(key) + QStringLiteral(".lock");
}

QString _activation_server_name(const QString& key)
{
    return _instance_runtime_dir() + QLatin1Char('/') + file_safe(key);
}

bool _single_instance_already_running(const QString& key)
{
    const QByteArray path = QFile::encodeName(_single_instance_lock_path(key));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true; // no lock to hold counts as taken, like a failed named mutex
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return true;
    }
    held_locks().insert(key, fd);
    return false;
}

void _activate_existing_instance(const QString& key)
{
    QLocalSocket socket;
    socket.connectToServer(_activation_server_name(key));
    if (!socket.waitForConnected(800))
        return;
    socket.write("SHOW", 4);
    socket.waitForBytesWritten(800);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(100);
}

} // namespace brindle
