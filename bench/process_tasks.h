#pragma once
// What /proc tells of a task (a thread, or with "/proc/self" the whole
// process): its CPU time, the times it went to sleep, the bytes it wrote;
// and a figure summed over the threads of this process.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>
#include <QString>
#include <functional>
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

inline qint64 task_write_bytes(const QString& task)
{
    return task_figure(task, "io", "write_bytes:");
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
