// MFT enumeration of an NTFS image of 100,000 files made here, against
// `ntfsls -R` of the same image in the same run; peak memory of enumerations
// with the same folders and ten times the files; 29,000 own-folder lookups.
#include "Calendar/core/data_paths.h"
#include "Calendar/search_support/mft_volume_iterator.h"
#include "Calendar/search_support/self_dirs_cache.h"
#include "platform/ntfs_volume_io.h"
#include "support_ntfs/ntfs_image_writer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

using namespace brindle;

namespace {

const QString kMount = QStringLiteral("/mnt/bench-image");

bool make_image(const QString& path, int folders, int files, int size_mb)
{
    test::NtfsImageWriter w(path, size_mb);
    if (!w.ok())
        return false;
    for (int d = 0; d < folders; ++d)
        if (!w.add_dir(QStringLiteral("dir%1").arg(d)))
            return false;
    for (int f = 0; f < files; ++f)
        if (!w.add_file(QStringLiteral("dir%1/report_%2_final.docx").arg(f % folders).arg(f), QByteArray()))
            return false;
    return w.close();
}

// A volume's table reaches the page cache by reads from disk, in the large
// pieces read-ahead makes; a freshly written image sits there in the small
// pieces of its writes, which cost far more to map. Drop the written pages
// and read the image once, so both sides meet the cache of a real volume.
bool reread_from_disk(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
    std::vector<char> buf(1 << 20);
    while (ok) {
        const ssize_t got = ::read(fd, buf.data(), buf.size());
        if (got <= 0) {
            ok = got == 0;
            break;
        }
    }
    ::close(fd);
    return ok;
}

std::uint64_t enumerate(const QString& image)
{
    auto io = std::make_shared<NtfsVolumeIo>();
    io->map_image(kMount, image);
    VolumeIo::set_current(io);
    std::uint64_t n = 0;
    auto it = _iter_mft_volume(kMount, {kMount});
    while (it.next())
        ++n;
    return n;
}

long status_kib(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Growth of the peak resident set during one enumeration, in KiB, measured
// in a child process whose peak is reset first.
long child_peak_growth_kib(const QString& image)
{
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        reset.close();
        const long before = status_kib("VmRSS:");
        enumerate(image);
        const long growth = status_kib("VmHWM:") - before;
        (void)!write(fds[1], &growth, sizeof growth);
        _exit(0);
    }
    long growth = -1;
    (void)!read(fds[0], &growth, sizeof growth);
    waitpid(pid, nullptr, 0);
    close(fds[0]);
    close(fds[1]);
    return growth;
}

double cpu_seconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main()
{
    QTemporaryDir tmp;
    const QString big = tmp.filePath(QStringLiteral("big.img"));
    const QString small = tmp.filePath(QStringLiteral("small.img"));
    QElapsedTimer t;
    t.start();
    if (!make_image(big, 1000, 100000, 512) || !make_image(small, 1000, 10000, 512) || !reread_from_disk(big)
        || !reread_from_disk(small)) {
        std::fprintf(stderr, "image creation failed\n");
        return 1;
    }
    std::printf("images made in %.1f s\n", t.elapsed() / 1000.0);

    // Alternating warm runs (one unmeasured round first, so neither side pays
    // for a cold page cache); medians of wall and CPU time.
    constexpr int kRounds = 7;
    std::uint64_t entries = 0;
    qsizetype lines = 0;
    std::vector<double> ours, reference, ours_cpu, reference_cpu;
    for (int round = 0; round <= kRounds; ++round) {
        double cpu = cpu_seconds(RUSAGE_SELF);
        t.restart();
        entries = enumerate(big);
        if (round > 0) {
            ours.push_back(t.nsecsElapsed() / 1e9);
            ours_cpu.push_back(cpu_seconds(RUSAGE_SELF) - cpu);
        }
        cpu = cpu_seconds(RUSAGE_CHILDREN);
        t.restart();
        QProcess ls;
        ls.start(QStringLiteral("ntfsls"), {QStringLiteral("-R"), big});
        ls.waitForFinished(-1);
        lines = ls.readAllStandardOutput().count('\n');
        if (round > 0) {
            reference.push_back(t.nsecsElapsed() / 1e9);
            reference_cpu.push_back(cpu_seconds(RUSAGE_CHILDREN) - cpu);
        }
    }
    std::printf("enumeration of %llu entries: %.3f s (CPU %.3f s); ntfsls -R (%lld lines): %.3f s (CPU %.3f s); "
                "medians of %d alternating runs\n",
                static_cast<unsigned long long>(entries), median(ours), median(ours_cpu), static_cast<long long>(lines),
                median(reference), median(reference_cpu), kRounds);

    std::printf("peak RSS growth, 1000 folders: 10,000 files %ld KiB, 100,000 files %ld KiB\n",
                child_peak_growth_kib(small), child_peak_growth_kib(big));

    set_data_dir_override(tmp.path());
    _fs_self_dirs_cached();
    t.restart();
    for (int i = 0; i < 29000; ++i)
        _fs_self_dirs_cached();
    std::printf("29,000 own-folder lookups: %.2f ms\n", t.nsecsElapsed() / 1e6);
    return 0;
}
