#include "Calendar/search_support/search_constants.h"
#include "platform/ntfs_volume_io.h"
#include "Calendar/search_support/volume_error.h"
#include "platform/freedesktop_trash.h"
#include "search/dir_walker.h"
#include "search/file_build_thread.h"
#include "search/file_filter_thread.h"
#include "search/index_paths.h"
#include "search/index_test_support.h"
#include "search/index_verify_thread.h"
#include "search/path_filter.h"
#include "search/scratch_mount.h"
#include "search/watch_register_thread.h"
#include "support_ntfs/ntfs_image_writer.h"
#include "support_ntfs/ntfs_reference.h"

#include "Calendar/core/live_threads.h"
#include "support/signal_counter.h"

#include <QRegularExpression>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QThread>
#include <mutex>
#include <sys/resource.h>
#include <unistd.h>

using namespace brindle;
using brindle::test::IndexFixture;

namespace {

// Runs a build to its end; returns root -> announced rows.
QMap<QString, qint64> run_build(FileBuildThread& b)
{
    QMap<QString, qint64> done;
    std::mutex m;
    QObject::connect(
        &b, &FileBuildThread::root_finished, &b,
        [&](const QString& r, qint64 n, double) {
            std::lock_guard l(m);
            done.insert(r, n);
        },
        Qt::DirectConnection);
    start_thread(&b);
    b.wait();
    return done;
}

// "relative path|size|d or f" of every stored entry of a root.
QStringList stored_entries(FileIndexStore& store, const QString& root)
{
    QStringList out;
    IndexConn c = store.read_conn(root);
    SqliteQuery q =
        c->query(QStringLiteral("SELECT d.path, f.name, f.size, f.kind FROM files f JOIN dirs d ON f.dir=d.id "
                                "JOIN roots r ON r.id=f.root_id WHERE r.root=?"),
                 {FileIndexStore::_key(root)});
    while (q.next()) {
        const QString full = PathPolicy::current().join_dir_name(q.text(0), q.text(1));
        out.append(QStringLiteral("%1|%2|%3")
                       .arg(full.mid(root.size()))
                       .arg(q.integer(2))
                       .arg(q.integer(3) == KIND_FOLDER ? 'd' : 'f'));
    }
    out.sort();
    return out;
}

// Paths at or under `mount` come from the NTFS image at `image`, mounted
// there as a second file system.
void serve_image(const QString& mount, const QString& image)
{
    auto io = std::make_shared<NtfsVolumeIo>();
    io->map_image(mount, image);
    VolumeIo::set_current(io);
    const std::vector<MountEntry> mounts = {{QStringLiteral("/"), QStringLiteral("ext4"), {}},
                                            {mount, QStringLiteral("fuseblk"), QStringLiteral("/dev/none")}};
    PathPolicy::set_current(std::make_shared<PathPolicy>(
        PathForm::Posix, [](const QString& p) { return QFileInfo(p).isDir(); }, [mounts] { return mounts; }));
}

QStringList find_listing(const QString& root, bool show_all)
{
    QProcess p;
    p.start(QStringLiteral("find"),
            {root, QStringLiteral("-xdev"), QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-printf"),
             QStringLiteral("%p|%s|%y\\n")});
    p.waitForFinished(60000);
    QStringList out;
    for (const QString& line :
         QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList f = line.split(QLatin1Char('|'));
        const QString rel = f[0].mid(root.size());
        // Without show-all an entry is left out by its own name only.
        if (!show_all && rel.section(QLatin1Char('/'), -1).startsWith(QLatin1Char('.')))
            continue;
        const bool dir = f[2] == QLatin1String("d");
        out.append(QStringLiteral("%1|%2|%3")
                       .arg(rel, dir ? QStringLiteral("0") : f[1], dir ? QStringLiteral("d") : QStringLiteral("f")));
    }
    out.sort();
    return out;
}

} // namespace

TEST(PathFilterRules, WorkedExamples)
{
    PathPolicy::set_current(std::make_shared<PathPolicy>(PathForm::Windows));
    const struct {
        QStringList excluded, includes;
        const char* p;
        bool searchable, descend;
    } cases[] = {
        {{QStringLiteral("C:\\Windows")}, {}, "c:\\windows\\system32", false, false},
        {{QStringLiteral("C:\\Windows")}, {}, "c:\\windowsold", true, true},
        {{QStringLiteral("C:\\Windows")}, {QStringLiteral("C:\\Windows\\Fonts")}, "c:\\", true, true},
        {{QStringLiteral("C:\\Windows")}, {QStringLiteral("C:\\Windows\\Fonts")}, "c:\\windows", false, true},
        {{QStringLiteral("C:\\Windows")},
         {QStringLiteral("C:\\Windows\\Fonts")},
         "c:\\windows\\fonts\\truetype",
         true,
         true},
        {{QStringLiteral("C:\\Windows")},
         {QStringLiteral("C:\\Windows\\Fonts")},
         "c:\\windows\\system32",
         false,
         false},
        {{QStringLiteral("C:\\Windows"), QStringLiteral("C:\\Windows\\Fonts\\Cache")},
         {QStringLiteral("C:\\Windows\\Fonts")},
         "c:\\windows\\fonts\\cache",
         true,
         true},
        {{QStringLiteral("D:\\")}, {}, "d:\\music", false, false},
        {{QStringLiteral("D:/Temp/")}, {}, "d:\\temp\\x", false, false},
        {{QStringLiteral("D:/Temp/")}, {}, "d:\\temporary", true, true},
        {{QString()}, {}, "c:\\x", true, true},
        {{}, {QStringLiteral("C:\\Users\\Public")}, "c:\\users", true, true},
    };
    for (const auto& c : cases) {
        const PathFilter f(c.excluded, c.includes);
        EXPECT_EQ(f.searchable(QString::fromUtf8(c.p)), c.searchable) << c.p;
        EXPECT_EQ(f.descend(QString::fromUtf8(c.p)), c.descend) << c.p;
    }
    PathPolicy::set_current(nullptr);
    const PathFilter posix({QStringLiteral("/data/Own/")}, {QStringLiteral("/data/Own/keep")});
    EXPECT_FALSE(posix.searchable(QStringLiteral("/data/Own")));
    EXPECT_TRUE(posix.descend(QStringLiteral("/data/Own")));
    EXPECT_TRUE(posix.searchable(QStringLiteral("/data/Own/keep/x")));
    EXPECT_TRUE(posix.searchable(QStringLiteral("/data/own"))); // case kept on Linux
}

// The trash folders a delete fills never belong to the index, even inside a
// re-included folder; folders that only look alike do.
TEST(PathFilterRules, TrashFoldersAreNeverTaken)
{
    const QString own = QStringLiteral(".Trash-%1").arg(::getuid());
    const QString home = PathPolicy::current().normalise(home_trash_dir());
    const PathFilter f({}, {QStringLiteral("/media/disk/") + own, home + QStringLiteral("/files")});
    const struct {
        QString p;
        bool taken;
    } cases[] = {
        {QStringLiteral("/media/disk/") + own, false},
        {QStringLiteral("/media/disk/") + own + QStringLiteral("/files/report.txt"), false},
        {QStringLiteral("/media/disk/") + own + QStringLiteral("/info"), false},
        {QStringLiteral("/media/disk/.Trash"), false},
        {QStringLiteral("/media/disk/.Trash/1000/files"), false},
        {QStringLiteral("/backup/old-disk/") + own + QStringLiteral("/files"), false},
        {home, false},
        {home + QStringLiteral("/files/deleted.txt"), false},
        {QStringLiteral("/media/disk/.Trash-old"), true},
        {QStringLiteral("/media/disk/.Trashcan"), true},
        {QStringLiteral("/media/disk/Trash"), true},
        {home + QStringLiteral("-2024"), true},
        {QStringLiteral("/media/disk/") + own + QStringLiteral("x"), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(f.searchable(c.p), c.taken) << c.p.toStdString();
        EXPECT_EQ(f.descend(c.p), c.taken) << c.p.toStdString();
    }
}

TEST_F(IndexFixture, WalkBuildEqualsFindAndVerifiesClean)
{
    for (const char* f : {"a.txt", "Docs/r.pdf", "Docs/Deep/x.jpg", ".hidden/in.txt", "Docs/.dot", "Own/cache.db",
                          "Own/keep/k.txt", "empty/"}) {
        const QString rel = QString::fromUtf8(f);
        if (rel.endsWith(QLatin1Char('/')))
            make_dir(rel);
        else
            write_file(rel, rel.toUtf8());
    }
    ASSERT_TRUE(QFile::link(tree_path(QStringLiteral("Docs")), tree_path(QStringLiteral("loop"))));
    const QString root = tree_path();
    for (bool show_all : {true, false}) {
        FileBuildThread b(store_.get(), {root}, {}, {}, show_all);
        const auto done = run_build(b);
        ASSERT_TRUE(done.contains(root));
        QStringList expected = find_listing(root, show_all);
        expected.replaceInStrings(QRegularExpression(QStringLiteral("^/loop\\|\\d+\\|f$")),
                                  QStringLiteral("/loop|0|f"));
        QStringList got = stored_entries(*store_, root);
        got.replaceInStrings(QRegularExpression(QStringLiteral("^/loop\\|\\d+\\|f$")), QStringLiteral("/loop|0|f"));
        EXPECT_EQ(got, expected) << show_all;
        EXPECT_EQ(done.value(root), expected.size());
    }
    // Excluded folders (the program's own) stay out; a re-included one inside comes back.
    FileBuildThread b(store_.get(), {root}, {tree_path(QStringLiteral("Own"))}, {tree_path(QStringLiteral("Own/keep"))},
                      true);
    run_build(b);
    const QStringList got = stored_entries(*store_, root);
    EXPECT_TRUE(got.contains(QStringLiteral("/Own|0|d")));
    EXPECT_FALSE(got.contains(QStringLiteral("/Own/cache.db|7|f")));
    EXPECT_TRUE(got.filter(QStringLiteral("/Own/keep/k.txt")).size() == 1);
    // Every stored signature equals the verifier's fresh one: nothing changes, one listing.
    IndexVerifyThread v(store_.get());
    test::SignalCounter spy(&v, &IndexVerifyThread::verify_finished);
    v.submit(store_.get(), {root}, {tree_path(QStringLiteral("Own"))}, {tree_path(QStringLiteral("Own/keep"))}, true);
    ASSERT_TRUE(spy.wait_for(1, 10000));
    EXPECT_EQ(spy.at(0).value(0).toInt() + spy.at(0).value(1).toInt() + spy.at(0).value(2).toInt(), 0);
    EXPECT_EQ(spy.at(0).value(3).toInt(), 1); // one listing: the root's signature is unchanged
    v.stop();
}

TEST_F(IndexFixture, AnnouncedBuildLeavesItsLogToThePartitionsCheckpoint)
{
    for (const char* f : {"a.txt", "Docs/r.pdf", "Docs/Deep/x.jpg"})
        write_file(QString::fromUtf8(f));
    const QString root = tree_path();
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    FileBuildThread b(store_.get(), {root}, {}, {}, true);
    qint64 log_at_announcement = -1; // read before the compaction thread starts
    QObject::connect(
        &b, &FileBuildThread::root_finished, &b,
        [&] { log_at_announcement = QFileInfo(db + QStringLiteral("-wal")).size(); }, Qt::DirectConnection);
    ASSERT_EQ(run_build(b).value(root), 5);
    // Closed without folding its log back: a new reader still sees every row.
    EXPECT_GT(log_at_announcement, 0);
    EXPECT_EQ(stored_entries(*store_, root), find_listing(root, true));
    // The compaction the announcement started writes its own log: once it
    // has ended, nothing writes beside the checkpoint.
    const QDeadlineTimer compaction_bound(30000);
    while (store_->has_running_threads() && !compaction_bound.hasExpired())
        QThread::msleep(5);
    ASSERT_FALSE(store_->has_running_threads());
    EXPECT_TRUE(store_->checkpoint_partition_bg(root));
    EXPECT_EQ(QFileInfo(db + QStringLiteral("-wal")).size(), 0);
    EXPECT_EQ(sqlite_cli(db,
                         QStringLiteral("SELECT r.ready || ':' || r.count || ':' || COUNT(f.rowid) FROM roots r "
                                        "JOIN files f ON f.root_id=r.id")),
              QStringLiteral("1:5:5"));
}

TEST_F(IndexFixture, WalkGivesEachFoldersNamesInByteOrder)
{
    for (const char* f : {"b", "B", "a", "Z9", "Z10", "\xc3\xa9t\xc3\xa9", "_x", "dirB/in", "dirC/in"})
        write_file(QString::fromUtf8(f));
    const PathFilter filter({}, {});
    DirWalker walk(tree_path(), filter, nullptr);
    QStringList names;
    while (const std::optional<WalkEntry> e = walk.next())
        names.append(e->dir == tree_path() ? e->name : QFileInfo(e->dir).fileName() + QLatin1Char('/') + e->name);
    // Folders listed B then C are entered C first.
    EXPECT_EQ(names.join(QLatin1Char(',')), QStringLiteral("B,Z10,Z9,_x,a,b,dirB,dirC,\u00e9t\u00e9,dirC/in,dirB/in"));
}

TEST_F(IndexFixture, VerificationFindsScriptedChanges)
{
    write_file(QStringLiteral("keep.txt"), "1");
    write_file(QStringLiteral("old.txt"), "1");
    write_file(QStringLiteral("gone/x.txt"), "1");
    write_file(QStringLiteral("sub/a.txt"), "1");
    const QString root = tree_path();
    FileBuildThread b(store_.get(), {root}, {}, {}, true);
    run_build(b);
    // A folder's time moves with the kernel's tick (up to 10 ms on older
    // kernels): sub's rename within the tick of its file's creation would
    // leave sub's row as built, and the root's signature would not send the
    // verification into it.
    QThread::msleep(20);
    QFile::remove(tree_path(QStringLiteral("old.txt")));
    write_file(QStringLiteral("new.txt"), "22");
    ASSERT_TRUE(QDir(tree_path(QStringLiteral("gone"))).removeRecursively());
    write_file(QStringLiteral("fresh/inner/deep.txt"), "333");
    // A rename alone keeps a folder's signature (count, times, sizes); this one also grows the file.
    ASSERT_TRUE(QFile::rename(tree_path(QStringLiteral("sub/a.txt")), tree_path(QStringLiteral("sub/b.txt"))));
    write_file(QStringLiteral("sub/b.txt"), "22");
    IndexVerifyThread v(store_.get());
    test::SignalCounter spy(&v, &IndexVerifyThread::verify_finished);
    v.submit(store_.get(), {root}, {}, {}, true);
    ASSERT_TRUE(spy.wait_for(1, 10000));
    // root: +new.txt +fresh -old.txt -gone, sub changed; sub: +b.txt -a.txt; fresh: +inner; inner: +deep.txt
    EXPECT_EQ(spy.at(0).value(0).toInt(), 5);
    EXPECT_EQ(spy.at(0).value(1).toInt(), 3);
    EXPECT_EQ(spy.at(0).value(2).toInt(), 1);
    v.stop();
    // The verified index equals a fresh build.
    const QStringList verified = stored_entries(*store_, root);
    FileBuildThread again(store_.get(), {root}, {}, {}, true);
    run_build(again);
    EXPECT_EQ(verified, stored_entries(*store_, root));
}

// The page starts a verification without looking at the disk; the worker
// does. A root that is not there at its turn (a disk taken away) keeps its
// rows and is told, so that nothing of it counts as verified.
TEST_F(IndexFixture, ARootNotThereAtItsTurnIsToldAndKeepsItsRows)
{
    write_file(QStringLiteral("away/a.txt"), "1");
    write_file(QStringLiteral("here/b.txt"), "1");
    const QString away = tree_path(QStringLiteral("away"));
    const QString here = tree_path(QStringLiteral("here"));
    FileBuildThread b(store_.get(), {away, here}, {}, {}, true);
    run_build(b);
    const QStringList stored = stored_entries(*store_, away);
    ASSERT_FALSE(stored.isEmpty());
    ASSERT_TRUE(QDir().rename(away, away + QStringLiteral(".moved")));
    write_file(QStringLiteral("here/c.txt"), "1");
    IndexVerifyThread v(store_.get());
    test::SignalCounter finished(&v, &IndexVerifyThread::verify_finished);
    test::SignalCounter not_walked(&v, &IndexVerifyThread::root_not_walked);
    v.submit(store_.get(), {away, here}, {}, {}, true);
    ASSERT_TRUE(finished.wait_for(1, 10000));
    ASSERT_EQ(not_walked.count(), 1);
    EXPECT_EQ(not_walked.at(0).value(0).toString(), index_root_key(away));
    EXPECT_EQ(finished.at(0).value(0).toInt(), 1); // c.txt
    EXPECT_EQ(finished.at(0).value(1).toInt(), 0);
    v.stop();
    EXPECT_EQ(stored_entries(*store_, away), stored);
}

TEST_F(IndexFixture, TableBuildFallsBackToTheWalkWithoutDuplicates)
{
    for (int i = 0; i < 13000; ++i)
        write_file(QStringLiteral("d%1/f%2.txt").arg(i % 20).arg(i), QByteArray());
    const QString root = tree_path();
    const std::vector<MountEntry> mounts = {{QStringLiteral("/"), QStringLiteral("ext4"), {}},
                                            {root, QStringLiteral("fuseblk"), QStringLiteral("/dev/none")}};
    PathPolicy::set_current(std::make_shared<PathPolicy>(
        PathForm::Posix, [](const QString& p) { return QFileInfo(p).isDir(); }, [mounts] { return mounts; }));
    FileBuildThread b(store_.get(), {root}, {}, {}, true);
    int pulled = 0;
    // A table reader that lists the tree and breaks after 12,000 entries.
    auto none = std::make_shared<PathFilter>();
    b.set_mft_source([&pulled, root, none](const QString&, const QStringList&) -> FileBuildThread::MftPull {
        auto walk = std::make_shared<DirWalker>(root, *none, nullptr);
        return [&pulled, root, walk, none]() -> std::optional<MftEntry> {
            if (++pulled > 12000)
                throw VolumeError("enumeration broke");
            auto e = walk->next();
            if (!e)
                return std::nullopt;
            const QString full = PathPolicy::current().join_dir_name(e->dir, e->name);
            return MftEntry{FileIndexStore::_key(root), full, e->name, quint64(e->size), e->mtime, e->is_dir, e->attrs};
        };
    });
    QSignalSpy progress(&b, &FileBuildThread::progress);
    const auto done = run_build(b);
    EXPECT_EQ(done.value(root), 13020);
    EXPECT_EQ(stored_entries(*store_, root).size(), 13020);
    EXPECT_EQ(progress.size(), 0); // 12,000 + 13,020 accepted entries: no multiple of 50,000
}

TEST_F(IndexFixture, TableBuildOfAnImageEqualsTheWalkOfTheSameTree)
{
    QTemporaryDir images;
    const QString image = images.filePath(QStringLiteral("v.img"));
    {
        test::NtfsImageWriter w(image, 16);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        for (const char* d : {"A", "A/B", "C"}) {
            ASSERT_TRUE(w.add_dir(QString::fromUtf8(d)));
            make_dir(QString::fromUtf8(d));
        }
        for (const auto& [rel, size] : std::vector<std::pair<const char*, int>>{
                 {"A/x.pdf", 10}, {"A/B/y.jpg", 70000}, {"top.txt", 0}, {"C/z.doc", 3}}) {
            ASSERT_TRUE(w.add_file_of_size(QString::fromUtf8(rel), size));
            write_file(QString::fromUtf8(rel), QByteArray(size, 'x'));
        }
        // A delete's trash on that disk: neither build takes it.
        const QString trash = QStringLiteral(".Trash-%1").arg(::getuid());
        for (const QString& d : {trash, trash + QStringLiteral("/files")}) {
            ASSERT_TRUE(w.add_dir(d));
            make_dir(d);
        }
        ASSERT_TRUE(w.add_file_of_size(trash + QStringLiteral("/files/gone.txt"), 5));
        write_file(trash + QStringLiteral("/files/gone.txt"), "gone!");
        ASSERT_TRUE(w.close());
    }
    const QString mount = QStringLiteral("/mnt/brindle-build-image");
    serve_image(mount, image);
    FileBuildThread from_table(store_.get(), {mount}, {}, {}, true);
    EXPECT_EQ(run_build(from_table).value(mount), 7);
    FileBuildThread walked(store_.get(), {tree_path()}, {}, {}, true);
    run_build(walked);
    EXPECT_EQ(stored_entries(*store_, mount), stored_entries(*store_, tree_path()));
    VolumeIo::set_current(nullptr);
}

TEST_F(IndexFixture, TableBuildOfAnImageWithExtensionRecordsListsWhatNtfslsLists)
{
    QTemporaryDir images;
    const QString image = images.filePath(QStringLiteral("ext.img"));
    {
        test::NtfsImageWriter w(image, 32);
        ASSERT_TRUE(w.ok()) << w.error().toStdString();
        ASSERT_TRUE(w.add_dir(QStringLiteral("Streamy")));
        ASSERT_TRUE(w.add_file(QStringLiteral("Streamy/inside.txt"), "in"));
        ASSERT_TRUE(w.add_streams(QStringLiteral("Streamy"), 300, 40)) << w.error().toStdString();
        ASSERT_TRUE(w.add_file_with_streams(QStringLiteral("streams.txt"), "base", 300, 40));
        ASSERT_TRUE(w.add_fragmented_file(QStringLiteral("split.bin"), 800)) << w.error().toStdString();
        ASSERT_TRUE(w.close());
    }
    const QString mount = QStringLiteral("/mnt/brindle-ext-image");
    serve_image(mount, image);
    FileBuildThread b(store_.get(), {mount}, {}, {}, true);
    run_build(b);
    QStringList expected;
    const QMap<QString, bool> listed = test::ntfsls_listing(image);
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        const std::uint64_t size = it.value() ? 0 : test::ntfsinfo_data_size(image, it.key());
        expected.append(QStringLiteral("%1|%2|%3").arg(it.key()).arg(size).arg(it.value() ? 'd' : 'f'));
    }
    expected.sort();
    EXPECT_EQ(stored_entries(*store_, mount), expected);
    VolumeIo::set_current(nullptr);
}

TEST_F(IndexFixture, FilterWorkerStreamsBatchesAndCancels)
{
    const QString root = tree_path();
    {
        IndexConn conn = store_->write_conn(root);
        const qint64 rid = FileIndexStore::prepare_root_build(*conn, root);
        std::vector<FileResultRow> rows;
        for (int i = 0; i < 250; ++i)
            rows.push_back({QStringLiteral("match%1.txt").arg(i), root, 1, 1.0, false, {}});
        for (int i = 0; i < 200000; ++i)
            rows.push_back(
                {QStringLiteral("other%1.bin").arg(i), root + QStringLiteral("/d%1").arg(i % 100), 1, 1.0, false, {}});
        conn->execute(QStringLiteral("BEGIN"));
        FileIndexStore::insert_batch(*conn, root, true, rows);
        FileIndexStore::finalize_root_build(*conn, rid);
    }
    auto flag = std::make_shared<FilterFlag>();
    FileFilterThread worker(store_.get(), flag);
    QSignalSpy started(&worker, &QThread::started);
    std::mutex m;
    std::vector<std::pair<int, qint64>> batches; // (rows, seq)
    std::vector<std::pair<qint64, qint64>> done; // (total, seq)
    QObject::connect(
        &worker, &FileFilterThread::batch_ready, &worker,
        [&](const FileResultBatch& b, qint64 seq) {
            std::lock_guard l(m);
            batches.emplace_back(int(b.size()), seq);
        },
        Qt::DirectConnection);
    QObject::connect(
        &worker, &FileFilterThread::job_done, &worker,
        [&](qint64 total, qint64 seq, const QString&) {
            std::lock_guard l(m);
            done.emplace_back(total, seq);
        },
        Qt::DirectConnection);
    auto wait_done = [&](std::size_t n) {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            {
                std::lock_guard l(m);
                if (done.size() >= n)
                    return true;
            }
            QThread::msleep(5);
        }
        return false;
    };
    worker.submit(store_.get(), {root}, {QStringLiteral("MATCH")}, std::nullopt, 7, QStringLiteral("filter"));
    ASSERT_TRUE(wait_done(1));
    {
        std::lock_guard l(m);
        EXPECT_EQ(batches, (std::vector<std::pair<int, qint64>>{{100, 7}, {100, 7}, {50, 7}}));
        EXPECT_EQ(done[0], (std::pair<qint64, qint64>{250, 7}));
        batches.clear();
    }
    // A long scan for a rare name stops within the scan when cancelled.
    worker.submit(store_.get(), {root}, {QStringLiteral("zz-no-such")}, std::nullopt, 8, QStringLiteral("refresh"));
    flag->val.store(true);
    ASSERT_TRUE(wait_done(2));
    {
        std::lock_guard l(m);
        EXPECT_EQ(done[1].second, 8);
        EXPECT_TRUE(batches.empty());
    }
    flag->val.store(false);
    for (int i = 0; i < 1000; ++i)
        worker.submit(store_.get(), {root}, {}, KIND_PDF, 100 + i, QStringLiteral("filter"));
    ASSERT_TRUE(wait_done(3));
    QDeadlineTimer idle(10000);
    while (worker.in_flight() && !idle.hasExpired())
        QThread::msleep(5);
    EXPECT_EQ(started.size(), 1); // one thread for every submit
    worker.stop();
}

// The user's typed query is no background work: its thread keeps the share
// of the thread that asked, where a build or a walk yields most of theirs.
TEST_F(IndexFixture, TheFilterWorkerRunsAtTheShareOfTheThreadThatAsked)
{
    const QString root = tree_path();
    {
        IndexConn conn = store_->write_conn(root);
        const qint64 rid = FileIndexStore::prepare_root_build(*conn, root);
        conn->execute(QStringLiteral("BEGIN"));
        FileIndexStore::insert_batch(*conn, root, true, {{QStringLiteral("match.txt"), root, 1, 1.0, false, {}}});
        FileIndexStore::finalize_root_build(*conn, rid);
    }
    FileFilterThread worker(store_.get(), std::make_shared<FilterFlag>());
    std::atomic<int> nice{-100};
    QObject::connect(
        &worker, &FileFilterThread::job_done, &worker,
        [&](qint64, qint64, const QString&) { nice = getpriority(PRIO_PROCESS, id_t(gettid())); },
        Qt::DirectConnection);
    worker.submit(store_.get(), {root}, {QStringLiteral("match")}, std::nullopt, 1, QStringLiteral("filter"));
    QDeadlineTimer deadline(20000);
    while (nice.load() == -100 && !deadline.hasExpired())
        QThread::msleep(5);
    EXPECT_EQ(nice.load(), getpriority(PRIO_PROCESS, id_t(gettid())));
}

TEST_F(IndexFixture, WatchRegistrationPicksShallowExistingFoldersOnly)
{
    // A folder has a row of its own once it holds an entry.
    for (const char* f : {"a/deep/f", "bb/f", "own/f", "gone/f"})
        write_file(QString::fromUtf8(f));
    const QString root = tree_path();
    FileBuildThread b(store_.get(), {root}, {}, {}, true);
    run_build(b);
    ASSERT_TRUE(QDir(tree_path(QStringLiteral("gone"))).removeRecursively());
    WatchRegisterThread w(
        store_.get(), {root, root}, [&](const QString& p) { return p == tree_path(QStringLiteral("own")); }, 3);
    QSignalSpy spy(&w, &WatchRegisterThread::dirs_ready);
    start_thread(&w);
    w.wait();
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).value(0).toStringList(),
              QStringList({root, tree_path(QStringLiteral("a")), tree_path(QStringLiteral("bb"))}));
}

TEST_F(IndexFixture, WatchRegistrationLeavesAFolderWithADiskMountedOnItOut)
{
    write_file(QStringLiteral("a/f"));
    write_file(QStringLiteral("mounted/f"));
    const QString root = tree_path();
    FileBuildThread b(store_.get(), {root}, {}, {}, true);
    run_build(b);
    test::ScratchMount disk(tree_path(QStringLiteral("mounted")));
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal();
    WatchRegisterThread w(store_.get(), {root}, {}, 10);
    QSignalSpy spy(&w, &WatchRegisterThread::dirs_ready);
    start_thread(&w);
    w.wait();
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).value(0).toStringList(), QStringList({root, tree_path(QStringLiteral("a"))}));
}
