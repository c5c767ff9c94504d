// The index store on 1,000,000 synthetic rows: finalising a build, keyword
// queries (rare and common; first row and end) against a plain scan of the
// same table, cancel latency inside a scan, and connection open times.
#include "Calendar/core/data_paths.h"
#include "search/file_filter_query.h"
#include "search/file_index_store.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <thread>

using namespace brindle;

namespace {

const QStringList kWords = {QStringLiteral("report"), QStringLiteral("photo"), QStringLiteral("invoice"),
                            QStringLiteral("notes"),  QStringLiteral("draft"), QStringLiteral("backup")};

struct QueryTimes {
    double first = -1;
    double end = 0;
    int rows = 0;
};

QueryTimes time_query(FileIndexStore& store, const QString& root, const QStringList& keywords)
{
    QueryTimes t;
    QElapsedTimer clock;
    clock.start();
    auto q = store.iter_filter(root, keywords);
    while (q.next()) {
        if (t.first < 0)
            t.first = clock.nsecsElapsed() / 1e6;
        ++t.rows;
    }
    t.end = clock.nsecsElapsed() / 1e6;
    return t;
}

} // namespace

int main()
{
    QTemporaryDir data;
    set_data_dir_override(data.path());
    FileIndexStore store;
    const QString root = QStringLiteral("/bench/root");
    IndexConn conn = store.write_conn(root);
    const qint64 rid = FileIndexStore::prepare_root_build(*conn, root);
    conn->execute(QStringLiteral("PRAGMA synchronous=OFF"));
    conn->execute(QStringLiteral("BEGIN"));
    DirIdCache cache(FileIndexStore::DIR_CACHE_CAP);
    QElapsedTimer clock;
    clock.start();
    std::vector<FileResultRow> batch;
    for (int i = 0; i < 1000000; ++i) {
        const QString dir = QStringLiteral("/bench/root/dept%1/year%2").arg(i % 100).arg(i / 100 % 10);
        const QString name = QStringLiteral("%1_%2_v%3.docx").arg(kWords[i % kWords.size()]).arg(i).arg(i % 7);
        batch.push_back({name, dir, i % 100000, 1.7e9 + i, false, {}});
        if (batch.size() == 5000) {
            FileIndexStore::insert_batch(*conn, root, true, batch, &cache);
            batch.clear();
            conn->commit();
            conn->execute(QStringLiteral("BEGIN"));
        }
    }
    // One rare name among the million.
    FileIndexStore::insert_batch(*conn, root, true, {{QStringLiteral("zebra_unique.pdf"), root, 1, 1.0, false, {}}},
                                 &cache);
    const double load = clock.nsecsElapsed() / 1e9;
    clock.restart();
    const qint64 rows = FileIndexStore::finalize_root_build(*conn, rid);
    const double finalize = clock.nsecsElapsed() / 1e9;
    conn.reset();
    std::printf("load of %lld rows: %.2f s; finalize_root_build: %.2f s\n", static_cast<long long>(rows), load,
                finalize);

    clock.restart();
    {
        IndexConn rc = store.read_conn(root);
        rc->scalar(QStringLiteral("SELECT COUNT(*) FROM files WHERE name LIKE '%zzzz%'"));
    }
    std::printf("reference full scan (LIKE over every name): %.1f ms\n", clock.nsecsElapsed() / 1e6);
    for (const auto& [label, kw] : std::vector<std::pair<const char*, QString>>{{"rare", QStringLiteral("zebra")},
                                                                                {"common", QStringLiteral("report")}}) {
        const QueryTimes t = time_query(store, root, {kw});
        std::printf("iter_filter %s keyword: first row %.1f ms, end %.1f ms, %d rows\n", label, t.first, t.end, t.rows);
    }

    std::atomic<bool> cancel{false};
    std::atomic<qint64> stopped_ns{0};
    QElapsedTimer since_cancel;
    std::thread scan([&] {
        auto q = store.iter_filter(root, {QStringLiteral("no-such-name")}, std::nullopt, [&] { return cancel.load(); });
        while (q.next()) { }
        stopped_ns = since_cancel.nsecsElapsed();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    since_cancel.start();
    cancel = true;
    scan.join();
    std::printf("cancel latency inside a scan: %.2f ms\n", stopped_ns.load() / 1e6);

    clock.restart();
    for (int i = 0; i < 20; ++i)
        store.write_conn(root);
    const double write_open = clock.nsecsElapsed() / 20e6;
    clock.restart();
    for (int i = 0; i < 20; ++i)
        store.read_conn(root);
    std::printf("connection open: write %.2f ms, read %.2f ms\n", write_open, clock.nsecsElapsed() / 20e6);
    return 0;
}
