// One run on 1,000,000 files made here in nested folders: the index build to
// its last root_finished against `updatedb` of plocate on the same tree;
// substring queries through the filter worker (rare and common keyword,
// first batch and end) against `plocate -i -b -d`; database sizes and peak
// memory of both builds.
#include "Calendar/core/data_paths.h"
#include "Calendar/core/live_threads.h"
#include "search/file_build_thread.h"
#include "search/file_filter_thread.h"
#include "search/file_index_store.h"
#include "search/index_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace brindle;

namespace {

const char* const kStems[] = {"report", "photo", "invoice", "meeting-notes", "draft", "backup", "budget", "scan"};
const char* const kExts[] = {".docx", ".jpg", ".pdf", ".txt", ".xlsx", ".mp4", ".png", ".csv"};

bool make_tree(const QString& root, int files)
{
    int made = 0;
    for (int a = 0; a < 10 && made < files; ++a)
        for (int b = 0; b < 10 && made < files; ++b)
            for (int c = 0; c < 10 && made < files; ++c) {
                const QString dir = QStringLiteral("%1/Projects %2/Client-%3/%4").arg(root).arg(a).arg(b).arg(2010 + c);
                if (!QDir().mkpath(dir))
                    return false;
                const QByteArray base = QFile::encodeName(dir) + '/';
                for (int i = 0; i < 1000 && made < files; ++i, ++made) {
                    const QByteArray path = base + kStems[made % 8] + '_' + QByteArray::number(made) + kExts[(made / 8) % 8];
                    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
                    if (fd < 0)
                        return false;
                    ::close(fd);
                }
            }
    // One rare name.
    QFile rare(root + QStringLiteral("/Projects 3/zebra_unique.pdf"));
    return rare.open(QIODevice::WriteOnly);
}

// Peak resident set of `fn` run in a child process, in KiB; `seconds` gets its wall time.
long child_peak_kib(const std::function<void()>& fn, double* seconds)
{
    QElapsedTimer t;
    t.start();
    const pid_t pid = fork();
    if (pid == 0) {
        fn();
        _exit(0);
    }
    int status = 0;
    struct rusage ru {};
    wait4(pid, &status, 0, &ru);
    *seconds = t.nsecsElapsed() / 1e9;
    return ru.ru_maxrss;
}

struct Timed {
    double first = -1;
    double end = 0;
    qint64 rows = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    const QString tree = tmp.filePath(QStringLiteral("tree"));
    const QString data = tmp.filePath(QStringLiteral("data"));
    QDir().mkpath(data);
    set_data_dir_override(data);
    QElapsedTimer clock;
    clock.start();
    if (!make_tree(tree, 1000000)) {
        std::fprintf(stderr, "tree creation failed\n");
        return 1;
    }
    std::printf("tree of 1,000,001 files made in %.1f s\n", clock.nsecsElapsed() / 1e9);

    double ours_s = 0;
    const long ours_kib = child_peak_kib(
        [&] {
            FileIndexStore store;
            FileBuildThread build(&store, {tree}, {}, {}, true);
            start_thread(&build);
            build.wait();
        },
        &ours_s);
    const QString plocate_db = tmp.filePath(QStringLiteral("plocate.db"));
    double ref_s = 0;
    const long ref_kib = child_peak_kib(
        [&] {
            execlp("updatedb", "updatedb", "-U", QFile::encodeName(tree).constData(), "-o",
                   QFile::encodeName(plocate_db).constData(), "-l", "0", static_cast<char*>(nullptr));
            _exit(127);
        },
        &ref_s);
    std::printf("build (vacuum excluded): %.2f s, peak RSS %ld KiB; updatedb: %.2f s, peak RSS %ld KiB\n", ours_s,
                ours_kib, ref_s, ref_kib);
    qint64 index_bytes = 0;
    for (const QFileInfo& f : QDir(FILE_INDEX_DIR()).entryInfoList(QDir::Files))
        index_bytes += f.size();
    std::printf("database size: index %.1f MB (before vacuum), plocate %.1f MB\n", index_bytes / 1048576.0,
                QFileInfo(plocate_db).size() / 1048576.0);

    FileIndexStore store;
    FileFilterThread worker(&store);
    for (const QString& kw : {QStringLiteral("zebra"), QStringLiteral("report")}) {
        Timed t;
        QElapsedTimer q;
        std::atomic<bool> done{false};
        auto c1 = QObject::connect(&worker, &FileFilterThread::batch_ready, &worker,
                                   [&](const FileResultBatch& b, qint64) {
                                       if (t.first < 0)
                                           t.first = q.nsecsElapsed() / 1e6;
                                       t.rows += qint64(b.size());
                                   },
                                   Qt::DirectConnection);
        auto c2 = QObject::connect(&worker, &FileFilterThread::job_done, &worker,
                                   [&](qint64, qint64, const QString&) {
                                       t.end = q.nsecsElapsed() / 1e6;
                                       done = true;
                                   },
                                   Qt::DirectConnection);
        q.start();
        worker.submit(&store, {tree}, {kw}, std::nullopt, 1, QStringLiteral("filter"));
        while (!done.load())
            QThread::msleep(1);
        QObject::disconnect(c1);
        QObject::disconnect(c2);
        QElapsedTimer r;
        r.start();
        QProcess p;
        p.start(QStringLiteral("plocate"), {QStringLiteral("-i"), QStringLiteral("-b"), QStringLiteral("-d"), plocate_db, kw});
        p.waitForFinished(-1);
        const qsizetype lines = p.readAllStandardOutput().count('\n');
        std::printf("query '%s': filter worker first batch %.1f ms, end %.1f ms (%lld rows); plocate %.1f ms (%lld rows)\n",
                    kw.toUtf8().constData(), t.first, t.end, static_cast<long long>(t.rows), r.nsecsElapsed() / 1e6,
                    static_cast<long long>(lines));
    }
    worker.stop();
    return 0;
}
