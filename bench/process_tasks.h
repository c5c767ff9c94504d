#pragma once
// What /proc tells of a task (a thread, or with "/proc/self" the whole
// process): its CPU time, the times it went to sleep, the bytes it wrote;
// a figure summed over the threads of this process; and what a disk has
// been sent.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace brindle::bench {

// Nanoseconds of utime+stime in /proc/.../stat, in clock ticks: for
// "/proc/self" the whole process, threads that ended included.
inline qint64 stat_cpu_ns(const QString& task)
{
    QFile stat(task + QStringLiteral("/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toLongLong() + fields.value(12).toLongLong()) * (1000000000LL / sysconf(_SC_CLK_TCK));
}

// Nanoseconds on a CPU of a thread (/proc/.../schedstat, else its stat).
inline qint64 task_cpu_ns(const QString& task)
{
    QFile sched(task + QStringLiteral("/schedstat"));
    if (sched.open(QIODevice::ReadOnly))
        return sched.readAll().split(' ').value(0).toLongLong();
    return stat_cpu_ns(task);
}

// A number a /proc file of the task gives on the line that starts with `key`.
inline qint64 task_figure(const QString& task, const char* file, const QByteArray& key)
{
    QFile f(task + QLatin1Char('/') + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().toLongLong();
    return 0;
}

// The bytes a task dirtied in the page cache, counted a folio at a time: on
// a kernel of large folios a page written into a clean large one counts as
// the whole folio, more than the disk is then sent (device_written_bytes
// tells that).
inline qint64 task_write_bytes(const QString& task)
{
    return task_figure(task, "io", "write_bytes:");
}

// The device of the file system holding `path`, or 0.
inline dev_t device_of(const QString& path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : 0;
}

// The bytes the block device holding `path` has been sent, once the file
// system has written out what it held in memory (syncfs); -1 when it
// cannot be told. Only what that file system is used for counts in it: a
// figure for the index alone wants a file system of the index's own.
inline qint64 device_written_bytes(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ::syncfs(fd);
    struct stat st { };
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!known)
        return -1;
    QFile stat(QStringLiteral("/sys/dev/block/%1:%2/stat").arg(major(st.st_dev)).arg(minor(st.st_dev)));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // Its seventh field: sectors written, of 512 bytes whatever the device's own.
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    return fields.size() > 6 ? fields[6].toLongLong() * 512 : -1;
}

// The times a task went to sleep and was woken.
inline qint64 task_wake_ups(const QString& task)
{
    return task_figure(task, "status", "voluntary_ctxt_switches:");
}

// `figure` summed over the live threads of this process whose name holds
// `name` (all of them when it is empty).
inline qint64 threads_sum(const std::function<qint64(const QString&)>& figure, const QByteArray& name = {})
{
    qint64 sum = 0;
    QDirIterator tasks(QStringLiteral("/proc/self/task"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (tasks.hasNext()) {
        const QString task = tasks.next();
        QFile comm(task + QStringLiteral("/comm"));
        if (name.isEmpty() || (comm.open(QIODevice::ReadOnly) && comm.readAll().contains(name)))
            sum += figure(task);
    }
    return sum;
}

} // namespace brindle::bench
