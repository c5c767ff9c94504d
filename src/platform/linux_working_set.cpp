#include "platform/linux_working_set.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace brindle {

namespace linux_working_set_detail {

constexpr unsigned long kPfKthread = 0x00200000; // task flag of kernel threads
constexpr int kCapSysNice = 23;
constexpr std::size_t kMaxIovecs = 512;

QByteArray read_small_file(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(4 << 20);
}

// The task flags of /proc/PID/stat (field 9), read after the command name
// in parentheses, which may itself hold spaces and parentheses.
unsigned long stat_flags(const QByteArray& stat)
{
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // After the name: state(3) ppid(4) pgrp(5) session(6) tty(7) tpgid(8) flags(9).
    return fields.size() > 6 ? fields[6].toULong() : 0;
}

bool has_cap_sys_nice()
{
    for (const QByteArray& line : read_small_file(QStringLiteral("/proc/self/status")).split('\n')) {
        if (line.startsWith("CapEff:")) {
            bool ok = false;
            const qulonglong caps = line.mid(7).trimmed().toULongLong(&ok, 16);
            return ok && (caps >> kCapSysNice) & 1ULL;
        }
    }
    return false;
}

// Private writable mappings hold the pages that paging out can free.
std::vector<iovec> private_writable_ranges(const QString& maps_path)
{
    std::vector<iovec> ranges;
    for (const QByteArray& line : read_small_file(maps_path).split('\n')) {
        const QList<QByteArray> cols = line.split(' ');
        if (cols.size() < 2 || cols[1].size() < 4 || cols[1][1] != 'w' || cols[1][3] != 'p')
            continue;
        const QList<QByteArray> span = cols[0].split('-');
        if (span.size() != 2)
            continue;
        const qulonglong start = span[0].toULongLong(nullptr, 16);
        const qulonglong end = span[1].toULongLong(nullptr, 16);
        if (end > start)
            ranges.push_back({reinterpret_cast<void*>(start), std::size_t(end - start)});
    }
    return ranges;
}

} // namespace linux_working_set_detail

using namespace linux_working_set_detail;

LinuxWorkingSet::LinuxWorkingSet(QString proc_root)
    : proc_root_(std::move(proc_root)), others_permitted_(has_cap_sys_nice())
{
}

std::int64_t LinuxWorkingSet::self_pid() const
{
    return std::int64_t(::getpid());
}

std::vector<WorkingSetProcess> LinuxWorkingSet::list_processes()
{
    std::vector<WorkingSetProcess> out;
    const QDir root(proc_root_);
    for (const QString& entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const std::int64_t pid = entry.toLongLong(&ok);
        if (!ok || pid <= 0)
            continue;
        const QString dir = root.filePath(entry);
        WorkingSetProcess p;
        p.pid = pid;
        const QString exe = QFileInfo(dir + QStringLiteral("/exe")).symLinkTarget();
        if (!exe.isEmpty())
            p.name = QFileInfo(exe).fileName();
        else
            p.name = QString::fromUtf8(read_small_file(dir + QStringLiteral("/comm")).trimmed());
        const QByteArray stat = read_small_file(dir + QStringLiteral("/stat"));
        if (stat.isEmpty())
            continue; // gone between the listing and the read
        p.critical = pid == 1 || (stat_flags(stat) & kPfKthread) != 0;
        out.push_back(std::move(p));
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    return out;
}

bool LinuxWorkingSet::can_release_others()
{
    return others_permitted_;
}

bool LinuxWorkingSet::release(std::int64_t pid)
{
    if (pid <= 0)
        return false;
    if (pid == self_pid())
        return page_out_self();
    if (!can_release_others())
        return false;
    return page_out_other(pid);
}

// The heap's free memory goes back first, then the private mappings' pages
// are paged out; advising one's own mappings needs no privilege. The release
// counts as done when the system took the advice for at least one mapping.
bool LinuxWorkingSet::page_out_self()
{
    ::malloc_trim(0);
    bool any = false;
    for (const iovec& range : private_writable_ranges(QStringLiteral("/proc/self/maps")))
        any = ::madvise(range.iov_base, range.iov_len, MADV_PAGEOUT) == 0 || any;
    return any;
}

bool LinuxWorkingSet::page_out_other(std::int64_t pid)
{
    const int pidfd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (pidfd < 0)
        return false;
    const std::vector<iovec> ranges = private_writable_ranges(QStringLiteral("/proc/%1/maps").arg(pid));
    bool any = false;
    for (std::size_t i = 0; i < ranges.size(); i += kMaxIovecs) {
        const std::size_t n = std::min(kMaxIovecs, ranges.size() - i);
        if (::syscall(SYS_process_madvise, pidfd, ranges.data() + i, n, MADV_PAGEOUT, 0) >= 0)
            any = true;
    }
    ::close(pidfd);
    return any;
}

std::uint64_t LinuxWorkingSet::avail_phys()
{
    for (const QByteArray& line : read_small_file(proc_root_ + QStringLiteral("/meminfo")).split('\n')) {
        if (line.startsWith("MemAvailable:")) {
            const QList<QByteArray> cols = line.simplified().split(' ');
            bool ok = false;
            const qulonglong kb = cols.size() >= 2 ? cols[1].toULongLong(&ok) : 0;
            return ok ? std::uint64_t(kb) * 1024 : 0;
        }
    }
    return 0;
}

std::uint64_t LinuxWorkingSet::self_resident()
{
    // statm: size resident shared ... in pages.
    const QList<QByteArray> cols = read_small_file(QStringLiteral("/proc/self/statm")).split(' ');
    bool ok = false;
    const qulonglong pages = cols.size() >= 2 ? cols[1].toULongLong(&ok) : 0;
    return ok ? std::uint64_t(pages) * std::uint64_t(::sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace brindle
