#pragma once
// What the search benchmarks share: the tree they search (folders of 1,000
// files with the same names in each run, so their figures compare), a
// file-search page over a data folder, driven on the GUI thread, and a
// filter job and a plocate query, each timed.
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/search_settings.h"
#include "search/file_filter_thread.h"
#include "search/file_index_store.h"
#include "support/keyed_single_shots.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QString>
#include <QThread>
#include <atomic>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace brindle::bench {

// `files` empty files under ROOT/Projects a/Client-b/20cc, one name in
// eight a "report", and with `rare_name` one "zebra_unique.pdf" besides.
inline bool make_search_tree(const QString& root, int files, bool rare_name)
{
    static const char* const stems[] = {"report", "photo",  "invoice", "meeting-notes",
                                        "draft",  "backup", "budget",  "scan"};
    static const char* const exts[] = {".docx", ".jpg", ".pdf", ".txt", ".xlsx", ".mp4", ".png", ".csv"};
    int made = 0;
    for (int a = 0; a < 10 && made < files; ++a)
        for (int b = 0; b < 10 && made < files; ++b)
            for (int c = 0; c < 10 && made < files; ++c) {
                const QString dir = QStringLiteral("%1/Projects %2/Client-%3/%4").arg(root).arg(a).arg(b).arg(2010 + c);
                if (!QDir().mkpath(dir))
                    return false;
                const QByteArray base = QFile::encodeName(dir) + '/';
                for (int i = 0; i < 1000 && made < files; ++i, ++made) {
                    const QByteArray path =
                        base + stems[made % 8] + '_' + QByteArray::number(made) + exts[(made / 8) % 8];
                    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
                    if (fd < 0)
                        return false;
                    ::close(fd);
                }
            }
    if (!rare_name)
        return true;
    QFile rare(root + QStringLiteral("/Projects 3/zebra_unique.pdf"));
    return rare.open(QIODevice::WriteOnly);
}

// The page searching `root`, its settings in `data`, shown at 1200 x 800.
class SearchBenchPage {
public:
    SearchBenchPage(const QString& data, const QString& root)
    {
        const QString settings_file = data + QStringLiteral("/file_search_settings.json");
        SearchSettings settings;
        settings.root_dirs = {root};
        _save_search_settings(settings_file, settings);
        FileSearchHost host;
        host.defer = deferred_.as_defer();
        host.page_shown = [] { return true; };
        host.search_initialized = [] { return true; };
        host.settings_file = settings_file;
        feature_ = std::make_unique<FileSearchFeature>(std::move(host));
        page_.reset(feature_->_create_file_search_page());
        page_->resize(1200, 800);
        page_->show();
    }

    FileSearchFeature& feature() { return *feature_; }
    // The search has said its end and no filter job is left.
    bool settled() const
    {
        return feature_->widgets().search_status_label->text().startsWith(QStringLiteral("搜索完成"))
            && !feature_->_filter_in_flight();
    }

private:
    brindle::test::KeyedSingleShots deferred_;
    std::unique_ptr<FileSearchFeature> feature_;
    std::unique_ptr<QWidget> page_;
};

// One filter job of `keyword` over `root` on a worker of the caller's,
// timed from its submission: the first batch and the end, in ms.
struct TimedJob {
    double first_ms = -1;
    double end_ms = 0;
    qint64 rows = 0;
    qint64 total = 0;
};

inline TimedJob timed_filter_job(FileFilterThread& worker, FileIndexStore& store, const QString& root,
                                 const QString& keyword, qint64 seq)
{
    TimedJob job;
    std::atomic<bool> done{false};
    QElapsedTimer t;
    const auto batches = QObject::connect(
        &worker, &FileFilterThread::batch_ready, &worker,
        [&](const FileResultBatch& b, qint64) {
            if (job.first_ms < 0)
                job.first_ms = t.nsecsElapsed() / 1e6;
            job.rows += qint64(b.size());
        },
        Qt::DirectConnection);
    const auto end = QObject::connect(
        &worker, &FileFilterThread::job_done, &worker,
        [&](qint64 total, qint64, const QString&) {
            job.end_ms = t.nsecsElapsed() / 1e6;
            job.total = total;
            done = true;
        },
        Qt::DirectConnection);
    t.start();
    worker.submit(&store, {root}, {keyword}, std::nullopt, seq, QStringLiteral("filter"));
    while (!done.load())
        QThread::usleep(200);
    QObject::disconnect(batches);
    QObject::disconnect(end);
    return job;
}

// `plocate -i -b -d db keyword` in ms, its process start and output
// included; `rows` gets the number of lines it printed.
inline double timed_plocate(const QString& db, const QString& keyword, qint64* rows)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("plocate"), {QStringLiteral("-i"), QStringLiteral("-b"), QStringLiteral("-d"), db, keyword});
    p.waitForFinished(-1);
    const double ms = t.nsecsElapsed() / 1e6;
    *rows = p.readAllStandardOutput().count('\n');
    return ms;
}

} // namespace brindle::bench
