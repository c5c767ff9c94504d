#include "../Calendar/search_support/ntfs_record_bytes.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/sqlite_write_gate.h"
#include "Calendar/search_support/search_constants.h"
#include "support/fake_volume_io.h"
#include "support/manual_clock.h"
#include "search/file_build_thread.h"
#include "search/file_filter_query.h"
#include "search/fs_usn_monitor_thread.h"
#include "search/index_paths.h"
#include "search/index_verify_thread.h"
#include "search/inotify_watch_table.h"
#include "search/index_test_support.h"
#include "search/root_build.h"
#include "search/scratch_mount.h"
#include "search/upkeep_row_writer.h"
#include "support/signal_counter.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <sqlite3.h>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>

using namespace brindle;
using brindle::test::build_root;
using brindle::test::indexed_paths;
using brindle::test::IndexFixture;
using brindle::test::RecordBytes;
using brindle::test::until;
using brindle::test::usn_record_v2;

namespace {

// A Windows-form drive C: whose journal serves scripted buffers, then empty reads.
class FakeJournal {
public:
    FakeJournal()
    {
        PathPolicy::set_current(std::make_shared<PathPolicy>(PathForm::Windows, [](const QString&) { return true; }));
        io_ = new FakeVolumeIo;
        VolumeIo::set_current(std::shared_ptr<VolumeIo>(io_));
        io_->set_volume(
            QStringLiteral("C:"),
            [this](std::uint32_t code, const void* in, std::size_t, void* out, std::size_t out_len) -> ControlResult {
                std::lock_guard l(m_);
                if (code == FSCTL_QUERY_USN_JOURNAL)
                    return {true, 64, 0};
                if (code == FSCTL_GET_NTFS_FILE_RECORD) {
                    std::uint64_t ref = 0;
                    std::memcpy(&ref, in, 8);
                    const auto it = folders_.find(ref & 0xFFFFFFFFFFFFULL);
                    const QByteArray reply = it == folders_.end()
                        ? RecordBytes()
                              .file_name(5, QStringLiteral("f"), 1, 0, 116444736000000000LL + 20000000LL)
                              .data_resident(int(ref & 0xFF))
                              .end()
                              .reply()
                        : RecordBytes().file_name(it->second.second, it->second.first, 1, 0, 0).end().reply();
                    std::memcpy(out, reply.constData(), std::min<std::size_t>(out_len, std::size_t(reply.size())));
                    return {true, 300, 0};
                }
                if (read_error_)
                    return {false, 0, read_error_};
                ++reads_;
                QByteArray b(8, '\0');
                if (!buffers_.empty()) {
                    b += buffers_.front();
                    buffers_.pop_front();
                }
                const std::size_t n = std::min<std::size_t>(out_len, std::size_t(b.size()));
                std::memcpy(out, b.constData(), n);
                return {true, std::uint32_t(n), 0};
            });
    }
    ~FakeJournal()
    {
        VolumeIo::set_current(nullptr);
        PathPolicy::set_current(nullptr);
    }
    void push(const QByteArray& records)
    {
        std::lock_guard l(m_);
        buffers_.push_back(records);
    }
    void folder(std::uint64_t rec, const QString& name, std::uint64_t parent) { folders_[rec] = {name, parent}; }
    int reads()
    {
        std::lock_guard l(m_);
        return reads_;
    }
    void fail_reads(std::uint32_t code) { read_error_ = code; }
    FakeVolumeIo& io() { return *io_; }

private:
    std::mutex m_;
    FakeVolumeIo* io_;
    std::deque<QByteArray> buffers_;
    std::map<std::uint64_t, std::pair<QString, std::uint64_t>> folders_;
    int reads_ = 0;
    std::uint32_t read_error_ = 0;
};

struct Collected {
    std::mutex m;
    std::vector<UsnChangeBatch> results;
    int bulks = 0;
    QStringList failures;
};

void collect(FsUsnMonitorThread& mon, Collected& c)
{
    QObject::connect(
        &mon, &FsUsnMonitorThread::usn_results, &mon,
        [&c](const UsnChangeBatch& b) {
            std::lock_guard l(c.m);
            c.results.push_back(b);
        },
        Qt::DirectConnection);
    QObject::connect(
        &mon, &FsUsnMonitorThread::usn_bulk, &mon,
        [&c] {
            std::lock_guard l(c.m);
            ++c.bulks;
        },
        Qt::DirectConnection);
    QObject::connect(
        &mon, &FsUsnMonitorThread::usn_failed, &mon,
        [&c](const QString& t) {
            std::lock_guard l(c.m);
            c.failures.append(t);
        },
        Qt::DirectConnection);
}

// A probe change, repeated until the monitor reports one, tells its watches are in place.
template <typename F> bool until_watching(Collected& c, F probe)
{
    const auto reports = [&c] {
        std::lock_guard l(c.m);
        return c.results.size();
    };
    if (!until([&] {
            probe();
            QThread::msleep(20);
            return reports() > 0;
        }))
        return false;
    // The probes written meanwhile may still be on their way through the
    // monitor (on a busy machine for a while): once half a second brings no
    // report, it is done with them, and what the test changes next is all
    // that it writes.
    return until([&] {
        const std::size_t seen = reports();
        QThread::msleep(500);
        return reports() == seen;
    });
}

// Starts `mon`, its reports gathered in `c`, and waits until a change to
// `probe` comes back: its watches are then in place.
bool start_watching(FsUsnMonitorThread& mon, Collected& c, const QString& probe)
{
    collect(mon, c);
    start_thread(&mon);
    int probes = 0;
    return until_watching(c, [&] {
        QFile f(probe);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(QByteArray(++probes % 7 + 1, 'p'));
    });
}

// The names of the root's entries that hold "_", sorted.
QStringList underscore_names(FileIndexStore& store, const QString& root)
{
    QStringList out;
    auto q = store.iter_filter(root, {QStringLiteral("_")});
    while (auto r = q.next())
        out.append(r->name);
    out.sort();
    return out;
}

QByteArray adds(int n, std::uint64_t parent = 5)
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out += usn_record_v2(std::uint64_t(1000 + i), parent, 0x100, 0x20, QStringLiteral("n%1.txt").arg(i));
    return out;
}

TEST_F(IndexFixture, JournalRecordsBecomeOrderedChanges)
{
    FakeJournal journal;
    journal.folder(800, QStringLiteral("Data"), 5);
    journal.folder(801, QStringLiteral("Sub"), 800);
    QByteArray records;
    records += usn_record_v2(900, 800, 0x1000, 0x20, QStringLiteral("old.txt")); // rename, old name
    records += usn_record_v2(900, 800, 0x2000, 0x20, QStringLiteral("new.txt")); // rename, new name
    records += usn_record_v2(901, 800, 0x1000, 0x10, QStringLiteral("Dir"));     // folder renamed
    records += usn_record_v2(901, 800, 0x2000, 0x10, QStringLiteral("Dir2"));
    records += usn_record_v2(902, 801, 0x100 | 0x200, 0x20, QStringLiteral("both.txt"));  // create wins over delete
    records += usn_record_v2(903, 800, 0x4 | 0x80000000, 0x20, QStringLiteral("t.bin"));  // truncation: an upsert
    records += usn_record_v2(904, 800, 0x8000 | 0x800, 0x20, QStringLiteral("attr.txt")); // close/attributes only
    records += usn_record_v2(905, 5, 0x100, 0x20, QStringLiteral("outside.txt"));         // under no root
    records += usn_record_v2(906, 800, 0x100, 0x20, QStringLiteral(".hidden"));           // the hidden rule
    journal.push(records);
    FsUsnMonitorThread mon(
        QStringLiteral("c:\\"), store_.get(), [] { return QStringList{QStringLiteral("C:\\Data")}; }, {}, {}, false);
    mon.set_inotify_allowed(false);
    Collected c;
    collect(mon, c);
    start_thread(&mon);
    // The batch stays pending while the journal reads come back empty; stopping drains it.
    ASSERT_TRUE(until([&] { return journal.reads() >= 3; }));
    {
        std::lock_guard l(c.m);
        EXPECT_TRUE(c.results.empty());
    }
    mon.cancel();
    mon.wait();
    ASSERT_EQ(c.results.size(), 1u);
    QStringList got;
    for (const UsnChangeRecord& r : c.results[0])
        got.append(QStringLiteral("%1 %2%3").arg(r.kind, r.full, r.is_dir ? QStringLiteral("/") : QString()));
    EXPECT_EQ(got,
              QStringList({QStringLiteral("remove C:\\Data\\old.txt"), QStringLiteral("add C:\\Data\\new.txt"),
                           QStringLiteral("remove C:\\Data\\Dir/"), QStringLiteral("rescan C:\\Data\\Dir2/"),
                           QStringLiteral("add C:\\Data\\Sub\\both.txt"), QStringLiteral("add C:\\Data\\t.bin")}));
    EXPECT_EQ(c.results[0][1].size, 900 & 0xFF);
    EXPECT_DOUBLE_EQ(c.results[0][1].mtime, 2.0);
    // Written before it was announced.
    EXPECT_EQ(store_->count_files(QStringLiteral("C:\\Data")), 4); // new.txt, Dir2, both.txt, t.bin
}

// A journal monitor of C:\Data (800 files in 5 folders) whose clock stands
// still until the test moves it, its batches collected.
struct StillClockJournalMonitor {
    explicit StillClockJournalMonitor(FileIndexStore* store)
        : mon(
            QStringLiteral("C:"), store, [] { return QStringList{QStringLiteral("C:\\Data")}; }, {}, {}, true)
    {
        journal.folder(800, QStringLiteral("Data"), 5);
        mon.set_inotify_allowed(false);
        mon.set_clock(clock.reader());
        collect(mon, got);
    }

    FakeJournal journal;
    brindle::test::ManualClock clock;
    FsUsnMonitorThread mon;
    Collected got;
};

TEST_F(IndexFixture, JournalBatchesFlushAtTheirBoundsAndDrain)
{
    const struct {
        int records;
        bool written_at_once;
        bool bulk;
    } cases[] = {{2499, false, false}, {2500, true, false}, {2999, true, false}, {3000, false, true}};
    for (const auto& c : cases) {
        // Time stands still: only the bounds can write a batch before the drain.
        StillClockJournalMonitor m(store_.get());
        FakeJournal& journal = m.journal;
        FsUsnMonitorThread& mon = m.mon;
        Collected& got = m.got;
        journal.push(adds(c.records, 800));
        start_thread(&mon);
        // Three empty reads after the batch: whatever was due has been written.
        ASSERT_TRUE(until([&] { return journal.reads() >= 4; })) << c.records;
        {
            std::lock_guard l(got.m);
            EXPECT_EQ(got.results.size(), c.written_at_once ? 1u : 0u) << c.records;
            EXPECT_EQ(got.bulks, c.bulk ? 1 : 0) << c.records;
        }
        mon.cancel();
        mon.wait();
        std::lock_guard l(got.m);
        // Pending changes are drained when the monitor stops.
        EXPECT_EQ(got.results.size(), c.bulk ? 0u : 1u) << c.records;
        if (!c.bulk)
            EXPECT_EQ(int(got.results[0].size()), c.records);
        // A bulk batch is written too: the page's refilter reads it.
        EXPECT_EQ(store_->count_files(QStringLiteral("C:\\Data")), c.records);
    }
}

// A change after a quiet spell is written at once; changes that keep
// coming wait longer the more of them wait, so they share a commit, yet
// none waits past 0.7 s after the last write.
TEST_F(IndexFixture, BatchesGrowWhileChangesKeepComingAndALoneChangeGoesAtOnce)
{
    StillClockJournalMonitor m(store_.get());
    FakeJournal& journal = m.journal;
    brindle::test::ManualClock& clock = m.clock;
    FsUsnMonitorThread& mon = m.mon;
    Collected& got = m.got;
    start_thread(&mon);
    ASSERT_TRUE(until([&] { return journal.reads() >= 1; })); // its run began by the clock's start
    const double start = clock.now();
    int made = 0;
    // One journal record at `at` seconds after the start, a new file in the
    // root or one outside it (which only makes the monitor look at its
    // batch); returns the sizes of the batches written once it has looked.
    const auto record_at = [&](double at, bool in_root) {
        clock.advance(start + at - clock.now());
        const int reads = journal.reads();
        journal.push(usn_record_v2(std::uint64_t(2000 + made), in_root ? 800 : 5, 0x100, 0x20,
                                   QStringLiteral("s%1.txt").arg(made)));
        made += in_root ? 1 : 0;
        EXPECT_TRUE(until([&] { return journal.reads() >= reads + 3; }));
        std::lock_guard l(got.m);
        std::vector<int> sizes;
        for (const UsnChangeBatch& b : got.results)
            sizes.push_back(int(b.size()));
        return sizes;
    };
    EXPECT_EQ(record_at(5.0, true), std::vector<int>{1}); // alone after a quiet spell
    // Ten a second: past 0.3 s, 0.4 s, ... they still wait, as more keep coming.
    for (const double at : {5.1, 5.2, 5.3, 5.4, 5.5, 5.6})
        EXPECT_EQ(record_at(at, true), std::vector<int>{1}) << at;
    EXPECT_EQ(record_at(5.75, true), (std::vector<int>{1, 7})); // never past 0.7 s
    // Two waiting go 0.4 s after the last write.
    EXPECT_EQ(record_at(5.8, true), (std::vector<int>{1, 7}));
    EXPECT_EQ(record_at(6.1, true), (std::vector<int>{1, 7}));
    EXPECT_EQ(record_at(6.12, false), (std::vector<int>{1, 7}));
    EXPECT_EQ(record_at(6.2, false), (std::vector<int>{1, 7, 2}));
    EXPECT_EQ(record_at(9.0, true), (std::vector<int>{1, 7, 2, 1}));
    mon.cancel();
    mon.wait();
    EXPECT_EQ(store_->count_files(QStringLiteral("C:\\Data")), made);
}

// A change after a quiet spell goes through the connection the monitor
// kept: the log and its shared memory stay beside the index, and the log
// still holds the earlier changes, so a page both wrote goes back into the
// file once, when the monitor ends. A file the store wants free (found
// damaged) is let go of as soon as the store wants it, and so is one
// removed under the connection: the monitor looks at neither on a timer.
TEST_F(IndexFixture, AChangeAfterAQuietSpellWritesThroughTheKeptConnectionAndLog)
{
    write_file(QStringLiteral("old.txt"));
    const QString root = tree_path();
    build_root(*store_, root);
    store_->checkpoint_all(true);
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    const QString wal = db + QStringLiteral("-wal");
    const auto listed = [&](const QString& name) { return store_->iter_filter(root, {name}).next().has_value(); };
    const auto watched = [&](FsUsnMonitorThread& mon, Collected& c) {
        collect(mon, c);
        start_thread(&mon);
        return until_watching(c, [&] { write_file(QStringLiteral("probe.txt")); });
    };
    {
        FsUsnMonitorThread mon(
            root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
        Collected c;
        ASSERT_TRUE(watched(mon, c));
        QThread::msleep(int(UpkeepConnection::QUIET_SECONDS * 1000) + 1500);
        EXPECT_TRUE(QFileInfo::exists(db + QStringLiteral("-shm")));
        const qint64 logged = QFileInfo(wal).size();
        EXPECT_GT(logged, 0); // neither folded back nor cut
        write_file(QStringLiteral("lone.txt"));
        EXPECT_TRUE(until([&] { return listed(QStringLiteral("lone.txt")); }));
        EXPECT_GT(QFileInfo(wal).size(), logged);
        mon.cancel();
        mon.wait();
    }
    EXPECT_FALSE(QFileInfo::exists(wal)); // folded back as the monitor ended
    EXPECT_TRUE(listed(QStringLiteral("probe.txt")) && listed(QStringLiteral("lone.txt")));

    FsUsnMonitorThread mon(
        root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
    Collected c;
    ASSERT_TRUE(watched(mon, c));
    // Past the quiet spell nothing but the store's wish can wake the monitor.
    QThread::msleep(int(UpkeepConnection::QUIET_SECONDS * 1000) + 1500);
    ASSERT_TRUE(store_->is_held(db));
    ASSERT_TRUE(store_->note_damage(root, std::make_exception_ptr(SqliteError(SQLITE_CORRUPT, "malformed"))));
    EXPECT_TRUE(until([&] { return store_->set_aside_noted_damage(); }));
    EXPECT_FALSE(QFileInfo::exists(db));

    // The next change makes the file anew; past its quiet spell it is
    // removed by hand.
    write_file(QStringLiteral("again.txt"));
    ASSERT_TRUE(until([&] { return store_->is_held(db); }));
    QThread::msleep(int(UpkeepConnection::QUIET_SECONDS * 1000) + 1500);
    ASSERT_TRUE(store_->is_held(db));
    for (const QString& file : {db, wal, db + QStringLiteral("-shm")})
        QFile::remove(file);
    EXPECT_TRUE(until([&] { return !store_->is_held(db); }));
    mon.cancel();
    mon.wait();
}

// An unpack of many new folders is written a batch at a time: one commit
// for each new folder wrote at least one page of the log for each.
TEST_F(IndexFixture, ManyNewFoldersInOneBatchShareItsCommit)
{
    write_file(QStringLiteral("old.txt"));
    const QString root = tree_path();
    build_root(*store_, root);
    FsUsnMonitorThread mon(
        root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
    Collected c;
    ASSERT_TRUE(start_watching(mon, c, tree_path(QStringLiteral("probe.txt"))));
    // The folder they go in is watched first: each new one is then a change of its own.
    ASSERT_TRUE(QDir(root).mkdir(QStringLiteral("unpack")));
    ASSERT_TRUE(until([&] { return store_->count_files(root) == 3; }));
    ASSERT_EQ(store_->checkpoint_all(true), 1); // the log starts empty
    const QString wal = FileIndexStore::_db_path(FileIndexStore::_partition(root)) + QStringLiteral("-wal");
    constexpr int kFolders = 300;
    for (int d = 0; d < kFolders; ++d)
        write_file(QStringLiteral("unpack/p%1/u.c").arg(d));
    EXPECT_TRUE(until([&] { return store_->count_files(root) == 3 + 2 * kFolders; })) << store_->count_files(root);
    const qint64 frames = (QFileInfo(wal).size() - 32) / (8192 + 24);
    EXPECT_LT(frames, kFolders);
    mon.cancel();
    mon.wait();
    EXPECT_TRUE(c.failures.isEmpty());
}

TEST_F(IndexFixture, JournalFailuresNameTheirCause)
{
    {
        FakeJournal journal;
        FsUsnMonitorThread mon(
            QStringLiteral("Q:"), store_.get(), [] { return QStringList(); }, {}, {}, true);
        mon.set_inotify_allowed(false);
        Collected c;
        collect(mon, c);
        start_thread(&mon);
        mon.wait();
        EXPECT_EQ(c.failures, QStringList({QStringLiteral("usn init: open volume Q: failed: 2")}));
    }
    {
        FakeJournal journal;
        journal.fail_reads(1179);
        FsUsnMonitorThread mon(
            QStringLiteral("C:"), store_.get(), [] { return QStringList(); }, {}, {}, true);
        mon.set_inotify_allowed(false);
        Collected c;
        collect(mon, c);
        start_thread(&mon);
        mon.wait();
        EXPECT_EQ(c.failures, QStringList({QStringLiteral("usn read: read USN journal failed: 1179")}));
    }
}

TEST_F(IndexFixture, AFolderTheMonitorWroteIsListedAgainByTheNextVerification)
{
    write_file(QStringLiteral("a.txt"));
    write_file(QStringLiteral("sub/keep.txt"));
    make_dir(QStringLiteral("probe"));
    const QString root = tree_path();
    build_root(*store_, root);
    auto late_indexed = [&] {
        auto q = store_->iter_filter(root, {QStringLiteral("late")});
        return q.next().has_value();
    };
    {
        FsUsnMonitorThread mon(
            root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
        Collected c;
        collect(mon, c);
        start_thread(&mon);
        int probes = 0;
        ASSERT_TRUE(
            until_watching(c, [&] { write_file(QStringLiteral("probe/p.txt"), QByteArray(++probes % 7 + 1, 'p')); }));
        write_file(QStringLiteral("sub/late.txt"));
        ASSERT_TRUE(until(late_indexed));
        mon.cancel();
        mon.wait();
    }
    // Undone while no monitor runs: the folder lists as it did at the build.
    ASSERT_TRUE(QFile::remove(tree_path(QStringLiteral("sub/late.txt"))));
    IndexVerifyThread v(store_.get());
    test::SignalCounter spy(&v, &IndexVerifyThread::verify_finished);
    v.submit(store_.get(), {root}, {}, {}, true);
    ASSERT_TRUE(spy.wait_for(1, 10000));
    v.stop();
    EXPECT_FALSE(late_indexed());
}

TEST_F(IndexFixture, AMonitorFollowsFoldersAVerificationAddedWhenAskedTo)
{
    write_file(QStringLiteral("a.txt"));
    const QString root = tree_path();
    build_root(*store_, root);
    // Made while no monitor ran: only a verification puts it in the index.
    write_file(QStringLiteral("later/x.txt"));
    FsUsnMonitorThread mon(
        root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
    Collected c;
    ASSERT_TRUE(start_watching(mon, c, tree_path(QStringLiteral("probe.txt"))));
    IndexVerifyThread v(store_.get());
    test::SignalCounter spy(&v, &IndexVerifyThread::verify_finished);
    v.submit(store_.get(), {root}, {}, {}, true);
    ASSERT_TRUE(spy.wait_for(1, 10000));
    v.stop();
    ASSERT_GT(spy.at(0).value(0).toInt(), 0);
    // Before its watch: the folder is listed again when the watch comes.
    write_file(QStringLiteral("later/early.txt"));
    mon.follow_new_folders();
    EXPECT_TRUE(until([&] { return store_->iter_filter(root, {QStringLiteral("early")}).next().has_value(); }))
        << "what changed before the watch was missed";
    {
        std::lock_guard l(c.m);
        c.results.clear();
    }
    int probes = 0;
    ASSERT_TRUE(until_watching(c, [&] {
        write_file(QStringLiteral("later/y.txt"), QByteArray(++probes % 7 + 1, 'y'));
    })) << "the folder the verification added is not watched";
    mon.cancel();
    mon.wait();
}

// A delete on the disk fills its ".Trash-<uid>": the monitor follows the
// move out of the folder and never takes in what arrives in the trash.
TEST_F(IndexFixture, InotifyMonitorLeavesTheTrashOut)
{
    write_file(QStringLiteral("doomed.txt"), "1");
    const QString root = tree_path();
    build_root(*store_, root);
    FsUsnMonitorThread mon(
        root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
    Collected c;
    ASSERT_TRUE(start_watching(mon, c, tree_path(QStringLiteral("probe.txt"))));
    const QString trash = QStringLiteral(".Trash-%1").arg(::getuid());
    make_dir(trash + QStringLiteral("/files"));
    make_dir(trash + QStringLiteral("/info"));
    write_file(trash + QStringLiteral("/info/doomed.txt.trashinfo"), "[Trash Info]\n");
    ASSERT_TRUE(
        QFile::rename(tree_path(QStringLiteral("doomed.txt")), tree_path(trash + QStringLiteral("/files/doomed.txt"))));
    write_file(QStringLiteral("after.txt"), "2"); // changes come in order: once this is in, the trash was seen
    const auto rows = [&] {
        QStringList out;
        auto q = store_->iter_filter(root, {QString()});
        while (auto r = q.next())
            out.append(r->full);
        return out;
    };
    ASSERT_TRUE(until([&] { return rows().contains(tree_path(QStringLiteral("after.txt"))); }, 30000));
    mon.cancel();
    mon.wait();
    EXPECT_TRUE(c.failures.isEmpty());
    const QStringList listed = rows();
    EXPECT_FALSE(listed.contains(tree_path(QStringLiteral("doomed.txt"))));
    EXPECT_TRUE(listed.filter(QStringLiteral("/.Trash")).isEmpty()) << listed.join(QLatin1Char('\n')).toStdString();
}

// A monitor that cannot list the root's folders from the index at its start
// (the file is missing) follows only the top, and lists them again at a
// later pass: once the index reads, a change deep in the root is followed,
// and one made there while it was not is read too.
TEST_F(IndexFixture, AMonitorFollowsTheFoldersTheIndexListsOnlyLater)
{
    write_file(QStringLiteral("sub/deep/a.txt"), "1");
    const QString root = tree_path();
    build_root(*store_, root);
    while (store_->has_running_threads()) // its writes after the build
        QThread::msleep(5);
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    ASSERT_TRUE(QFile::rename(db, db + QStringLiteral(".away")));
    FsUsnMonitorThread mon(
        root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
    Collected c;
    collect(mon, c);
    start_thread(&mon);
    ASSERT_TRUE(until([&] { return mon.watching(); }));
    write_file(QStringLiteral("sub/deep/meanwhile.txt"), "2"); // while no watch sees that folder
    ASSERT_TRUE(QFile::rename(db + QStringLiteral(".away"), db));
    QThread::msleep(1200); // past the monitor's next look at its roots
    write_file(QStringLiteral("sub/deep/later.txt"), "3");
    const auto listed = [&](const QString& name) {
        auto q = store_->iter_filter(root, {name});
        return q.next().has_value();
    };
    EXPECT_TRUE(until([&] { return listed(QStringLiteral("later")); }, 10000));
    EXPECT_TRUE(listed(QStringLiteral("meanwhile")));
    mon.cancel();
    mon.wait();
    EXPECT_TRUE(c.failures.isEmpty()) << c.failures.join(QLatin1Char('\n')).toStdString();
}

TEST_F(IndexFixture, InotifyMonitorKeepsTheIndexEqualToAFreshBuild)
{
    for (const char* f : {"keep.txt", "old.txt", "sub/a.txt", "deep/x/y/z.txt", "gone/inner/f.txt"})
        write_file(QString::fromUtf8(f), "1");
    const QString root = tree_path();
    build_root(*store_, root);
    FsUsnMonitorThread mon(
        root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
    Collected c;
    ASSERT_TRUE(start_watching(mon, c, tree_path(QStringLiteral("probe.txt"))));
    QFile::remove(tree_path(QStringLiteral("old.txt")));
    write_file(QStringLiteral("new.txt"), "22");
    ASSERT_TRUE(QFile::rename(tree_path(QStringLiteral("sub/a.txt")), tree_path(QStringLiteral("sub/renamed.txt"))));
    write_file(QStringLiteral("deep/x/y/added.pdf"), "333");
    write_file(QStringLiteral("fresh/one/two/t.doc"), "4444");
    ASSERT_TRUE(QDir(tree_path(QStringLiteral("gone"))).removeRecursively());
    auto rows = [&](FileIndexStore& s) {
        QStringList out;
        auto q = s.iter_filter(root, {QString()});
        while (auto r = q.next())
            out.append(QStringLiteral("%1|%2|%3").arg(r->full).arg(r->size).arg(r->is_dir));
        out.sort();
        return out;
    };
    // The fresh build takes the index folder of the whole process, so the
    // monitor ends first: until then it follows the disk.
    const auto paths_of = [](const QStringList& listed) {
        QStringList out;
        for (const QString& row : listed)
            out.append(row.section(QLatin1Char('|'), 0, 0));
        out.sort();
        return out;
    };
    const auto on_disk = [&] {
        QStringList out;
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(it.next());
        out.sort();
        return out;
    };
    EXPECT_TRUE(until([&] { return paths_of(rows(*store_)) == on_disk(); }, 30000))
        << rows(*store_).join(QLatin1Char('\n')).toStdString();
    mon.cancel();
    mon.wait();
    EXPECT_TRUE(c.failures.isEmpty());
    QStringList fresh;
    {
        QTemporaryDir other;
        set_data_dir_override(other.path());
        FileIndexStore rebuilt;
        FileBuildThread again(&rebuilt, {root}, {}, {}, true);
        start_thread(&again);
        again.wait();
        fresh = rows(rebuilt);
        set_data_dir_override(data_.path());
    }
    EXPECT_EQ(rows(*store_), fresh);
}

// A folder moved over an empty one, while the watch of the folder it
// replaced is still held, is followed: what is made in it and in its
// subfolders afterwards reaches the index.
TEST_F(IndexFixture, AFolderMovedOverAnotherIsFollowed)
{
    write_file(QStringLiteral("src/sub/inner.txt"), "1");
    make_dir(QStringLiteral("dst"));
    const QString root = tree_path();
    build_root(*store_, root);
    FsUsnMonitorThread mon(
        root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
    Collected c;
    ASSERT_TRUE(start_watching(mon, c, tree_path(QStringLiteral("probe.txt"))));
    const auto listed = [&](const QString& rel) {
        auto q = store_->iter_filter(root, {QFileInfo(rel).fileName()});
        while (auto r = q.next())
            if (r->full == tree_path(rel))
                return true;
        return false;
    };
    ASSERT_EQ(::rename(QFile::encodeName(tree_path(QStringLiteral("src"))).constData(),
                       QFile::encodeName(tree_path(QStringLiteral("dst"))).constData()),
              0);
    ASSERT_TRUE(until([&] { return listed(QStringLiteral("dst/sub/inner.txt")); }));
    write_file(QStringLiteral("dst/made.txt"), "2");
    write_file(QStringLiteral("dst/sub/made_below.txt"), "3");
    EXPECT_TRUE(until([&] { return listed(QStringLiteral("dst/made.txt")); }));
    EXPECT_TRUE(until([&] { return listed(QStringLiteral("dst/sub/made_below.txt")); }));
    mon.cancel();
    mon.wait();
    EXPECT_TRUE(c.failures.isEmpty());
}

// The drives' watch tables draw on one budget: what one holds another
// cannot take, and what one lets go, by dropping or closing, another can.
TEST_F(IndexFixture, EveryDrivesWatchesShareOneBudget)
{
    for (const QString& d : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")})
        make_dir(d);
    const auto budget = std::make_shared<InotifyWatchBudget>(3);
    InotifyWatchTable first(budget);
    InotifyWatchTable second(budget);
    EXPECT_TRUE(first.add(tree_path(QStringLiteral("a"))));
    EXPECT_TRUE(first.add(tree_path(QStringLiteral("b"))));
    EXPECT_TRUE(second.add(tree_path(QStringLiteral("c"))));
    EXPECT_FALSE(second.add_replacing(tree_path(QStringLiteral("c"))));
    EXPECT_FALSE(second.add(tree_path(QStringLiteral("d"))));
    EXPECT_FALSE(second.add_replacing(tree_path(QStringLiteral("d"))));
    first.drop_under(tree_path(QStringLiteral("a")));
    EXPECT_TRUE(second.add(tree_path(QStringLiteral("d"))));
    EXPECT_FALSE(second.add(tree_path(QStringLiteral("a"))));
    first.close();
    EXPECT_TRUE(second.add_replacing(tree_path(QStringLiteral("a"))));
}

// A folder the table could not watch counts as missed, whether the budget
// or the kernel refused it: changes in it go unseen. One already watched,
// or gone before its watch (its parent's watch tells of that), is none.
TEST_F(IndexFixture, AFolderTheTableCouldNotWatchCountsAsMissed)
{
    make_dir(QStringLiteral("a"));
    make_dir(QStringLiteral("b"));
    make_dir(QStringLiteral("c"));
    InotifyWatchTable table(std::make_shared<InotifyWatchBudget>(2));
    const struct {
        const char* what;
        std::function<bool()> add;
        bool watched;
        quint64 missed; // so far
    } steps[] = {
        {"a folder", [&] { return table.add(tree_path(QStringLiteral("a"))); }, true, 0},
        {"the same again", [&] { return table.add(tree_path(QStringLiteral("a"))); }, false, 0},
        {"a folder gone", [&] { return table.add(tree_path(QStringLiteral("gone"))); }, false, 0},
        {"a second folder", [&] { return table.add(tree_path(QStringLiteral("b"))); }, true, 0},
        {"one past the budget", [&] { return table.add(tree_path(QStringLiteral("c"))); }, false, 1},
        {"the same made anew", [&] { return table.add_replacing(tree_path(QStringLiteral("c"))); }, false, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.add(), step.watched);
        EXPECT_EQ(table.missed(), step.missed);
    }
}

// A monitor follows a root whole only while it watches every folder of it:
// with room for too few it never does; one that had room keeps its spell
// through the changes it sees, and loses it once a new folder finds no
// room, or once it ends.
TEST_F(IndexFixture, ARootIsFollowedWholeOnlyWhileEveryFolderOfItIsWatched)
{
    make_dir(QStringLiteral("a"));
    make_dir(QStringLiteral("b"));
    const QString root = tree_path(); // three folders with a and b
    build_root(*store_, root);
    for (const bool room : {false, true}) {
        SCOPED_TRACE(room ? "room for four folders" : "room for two folders");
        FsUsnMonitorThread mon(
            root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
        mon.set_watch_budget(std::make_shared<InotifyWatchBudget>(room ? 4 : 2));
        const auto spell = [&] { return mon.coverage()->spell_of(index_root_key(root)); };
        Collected c;
        ASSERT_TRUE(start_watching(mon, c, tree_path(QStringLiteral("probe.txt"))));
        if (room) {
            const std::optional<MonitorCoverage::Spell> first = spell();
            ASSERT_TRUE(first.has_value());
            write_file(QStringLiteral("a/seen.txt"));
            make_dir(QStringLiteral("c")); // the fourth
            ASSERT_TRUE(until([&] { return store_->iter_filter(root, {QStringLiteral("seen")}).next().has_value(); }));
            EXPECT_EQ(spell(), first);
            make_dir(QStringLiteral("d"));
            EXPECT_TRUE(until([&] { return !spell().has_value(); })) << "a folder without a watch went unnoticed";
        } else {
            EXPECT_FALSE(spell().has_value());
        }
        mon.cancel();
        mon.wait();
        EXPECT_FALSE(spell().has_value()) << "an ended monitor follows nothing";
    }
}

// A change tells what its write did to the row: a new name goes in, a new
// size or time updates the row in place, the same values change nothing,
// and a name that became a folder takes the folder's kind. The same with
// the unique index there and without it (a build under way has dropped it).
TEST_F(IndexFixture, AChangeTellsWhatItsWriteDidToTheRow)
{
    using Edit = UsnChangeRecord::IndexEdit;
    const struct {
        const char* what;
        qint64 size;
        double mtime;
        bool is_dir;
        Edit edit;
        int kind;
    } steps[] = {
        {"new", 5, 10.0, false, Edit::inserted, 0},
        {"same", 5, 10.0, false, Edit::none, 0},
        {"grown", 7, 10.0, false, Edit::updated, 0},
        {"touched", 7, 11.0, false, Edit::updated, 0},
        {"now a folder", 0, 11.0, true, Edit::updated, KIND_FOLDER},
    };
    const QString root = tree_path();
    for (const bool unique_index : {true, false}) {
        SCOPED_TRACE(unique_index ? "with the unique index" : "without it");
        write_file(QStringLiteral("old.txt"));
        build_root(*store_, root);
        if (!unique_index)
            store_->write_conn(root)->execute(QStringLiteral("DROP INDEX ux_files"));
        FsUsnMonitorThread mon(
            root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
        std::optional<qint64> first_rowid;
        for (const auto& step : steps) {
            SCOPED_TRACE(step.what);
            UsnChangeBatch batch{{QStringLiteral("add"), tree_path(QStringLiteral("it")), std::nullopt, step.is_dir,
                                  step.size, step.mtime}};
            ASSERT_TRUE(mon._write_batch(batch).isEmpty());
            EXPECT_EQ(batch[0].edit, step.edit);
            if (!first_rowid)
                first_rowid = batch[0].rowid;
            EXPECT_EQ(batch[0].rowid, *first_rowid) << "the row keeps its place";
            IndexConn conn = store_->read_conn(root);
            const std::optional<SqlRow> row = conn->row(
                QStringLiteral("SELECT rowid, size, mtime, kind, (SELECT COUNT(*) FROM files WHERE name='it') "
                               "FROM files WHERE name='it'"));
            ASSERT_TRUE(row);
            EXPECT_EQ((*row)[0].toLongLong(), *first_rowid);
            EXPECT_EQ((*row)[1].toLongLong(), step.size);
            EXPECT_EQ((*row)[2].toLongLong(), qint64(step.mtime * 1000));
            EXPECT_EQ((*row)[3].toInt(), step.kind);
            EXPECT_EQ((*row)[4].toInt(), 1);
        }
    }
}

// A file written in many pieces reaches the index as one change, and a
// change to a stored file keeps its row: the row's place in every index
// stays, and nothing is written for a record that changes nothing.
TEST_F(IndexFixture, AFileWrittenInPiecesIsOneUpdateThatKeepsItsRow)
{
    FakeJournal journal;
    journal.folder(800, QStringLiteral("Data"), 5);
    const QString root = QStringLiteral("C:\\Data");
    auto run = [&](const QByteArray& records) {
        journal.push(records);
        const int reads = journal.reads();
        FsUsnMonitorThread mon(
            QStringLiteral("C:"), store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
        mon.set_inotify_allowed(false);
        Collected c;
        collect(mon, c);
        start_thread(&mon);
        EXPECT_TRUE(until([&] { return journal.reads() >= reads + 3; }));
        mon.cancel();
        mon.wait();
        QStringList got;
        for (const UsnChangeBatch& b : c.results)
            for (const UsnChangeRecord& r : b)
                got.append(QStringLiteral("%1 %2").arg(r.kind, r.full));
        return got;
    };
    QByteArray pieces = usn_record_v2(910, 800, 0x100, 0x20, QStringLiteral("grow.log"));
    pieces += usn_record_v2(911, 800, 0x100, 0x20, QStringLiteral("other.txt"));
    for (int i = 0; i < 50; ++i)
        pieces += usn_record_v2(910, 800, 0x1, 0x20, QStringLiteral("grow.log"));
    EXPECT_EQ(run(pieces),
              QStringList({QStringLiteral("add C:\\Data\\other.txt"), QStringLiteral("add C:\\Data\\grow.log")}));
    const auto rowid = [&] {
        IndexConn conn = store_->read_conn(root);
        return conn->scalar(QStringLiteral("SELECT rowid FROM files WHERE name='grow.log'")).value_or(-1).toLongLong();
    };
    const qint64 before = rowid();
    ASSERT_GT(before, 0);
    EXPECT_EQ(run(usn_record_v2(910, 800, 0x1, 0x20, QStringLiteral("grow.log"))),
              QStringList({QStringLiteral("add C:\\Data\\grow.log")}));
    EXPECT_EQ(rowid(), before);
    EXPECT_EQ(store_->count_files(root), 2);
    // A held reader keeps the monitor's close from folding the log back, so
    // the log shows the pages a batch wrote: a new size rewrites the row's
    // page and no index, as neither name nor kind changed.
    IndexConn held = store_->read_conn(root);
    const auto logged_pages = [&] {
        SqliteQuery q = held->query(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
        return q.next() ? q.integer(1) : -1;
    };
    ASSERT_EQ(logged_pages(), 0);
    EXPECT_EQ(run(usn_record_v2(0x3A5, 800, 0x1, 0x20, QStringLiteral("grow.log"))),
              QStringList({QStringLiteral("add C:\\Data\\grow.log")}));
    EXPECT_EQ(logged_pages(), 1);
    EXPECT_EQ(rowid(), before);
}

// An unpacked tree removed again under a running monitor leaves the rows
// as they were and the index full of freed pages; once the changes stop
// those go back to the disk, and the file is no larger than a fresh build
// of the same rows would make it, give or take half.
TEST_F(IndexFixture, SpaceTheChangesFreedIsGivenBackOnceTheyStop)
{
    const test::SmallFileCompactions small_file;
    const QString name_tail(60, QLatin1Char('n'));
    const auto fill = [&](int from, int to) {
        for (int d = from; d < to; ++d)
            for (int f = 0; f < 100; ++f)
                write_file(QStringLiteral("d%1/%2_%3.txt").arg(d).arg(f).arg(name_tail));
    };
    fill(0, 4);
    const QString root = tree_path();
    build_root(*store_, root);
    store_->checkpoint_all(true);
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    const auto pragma = [&](const char* name) {
        IndexConn conn = store_->read_conn(root);
        return conn->scalar(QStringLiteral("PRAGMA %1").arg(QLatin1String(name))).value_or(0).toLongLong();
    };
    FsUsnMonitorThread mon(
        root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
    Collected c;
    ASSERT_TRUE(start_watching(mon, c, tree_path(QStringLiteral("probe.txt"))));
    fill(4, 40);
    ASSERT_TRUE(until([&] { return store_->count_files(root) == 40 + 4000 + 1; }, 30000));
    for (int d = 4; d < 40; ++d)
        ASSERT_TRUE(QDir(tree_path(QStringLiteral("d%1").arg(d))).removeRecursively());
    ASSERT_TRUE(until([&] { return store_->count_files(root) == 4 + 400 + 1; }, 30000));
    EXPECT_TRUE(until([&] { return pragma("freelist_count") * 8 < pragma("page_count"); }, 30000))
        << pragma("freelist_count") << " of " << pragma("page_count") << " pages free";
    mon.cancel();
    mon.wait();
    store_->checkpoint_all(true);
    const qint64 kept = QFileInfo(db).size();
    qint64 fresh = 0;
    {
        QTemporaryDir other;
        set_data_dir_override(other.path());
        FileIndexStore rebuilt;
        FileBuildThread again(&rebuilt, {root}, {}, {}, true);
        start_thread(&again);
        again.wait();
        rebuilt.checkpoint_all(true);
        fresh = QFileInfo(FileIndexStore::_db_path(FileIndexStore::_partition(root))).size();
        set_data_dir_override(data_.path());
    }
    ASSERT_GT(fresh, 0);
    EXPECT_LE(kept * 2, fresh * 3) << kept << " bytes kept, a fresh build " << fresh;
}

// A root being built is followed from the start of its walk: what changes
// while the build finishes the rows (after the walk listed their folders)
// is in the index when the root is announced, also past the cap of changes
// kept, where the root is walked again instead.
TEST_F(IndexFixture, ChangesDuringABuildAreInTheIndexWhenTheRootIsAnnounced)
{
    const QString root = tree_path();
    const QString key = index_root_key(root);
    const auto on_disk = [&] {
        QStringList out;
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (const QString name = QFileInfo(it.next()).fileName(); name.contains(QLatin1Char('_')))
                out.append(name);
        out.sort();
        return out;
    };
    for (const int cap : {FsUsnMonitorThread::HELD_CAP, 2}) {
        SCOPED_TRACE(cap);
        const QString n = QString::number(cap);
        write_file(QStringLiteral("sub/keep_%1.txt").arg(n));
        write_file(QStringLiteral("sub/gone_%1.txt").arg(n));
        write_file(QStringLiteral("sub/deep/old_%1.txt").arg(n));
        store_->create_pending(root, true);
        FsUsnMonitorThread mon(
            root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
        mon.set_held_cap(cap);
        start_thread(&mon);
        mon.build_follow()->begin(key);
        FileBuildThread build(store_.get(), {root}, {}, {}, true, true);
        build.set_follow({{key, mon.build_follow()}});
        std::atomic<bool> changed{false};
        FileIndexStore::set_finishing_step_hook([&](const char*) {
            if (changed.exchange(true))
                return;
            write_file(QStringLiteral("sub/new_%1.txt").arg(n));
            QFile::remove(tree_path(QStringLiteral("sub/gone_%1.txt").arg(n)));
            QFile::rename(tree_path(QStringLiteral("sub/deep/old_%1.txt").arg(n)),
                          tree_path(QStringLiteral("sub/deep/renamed_%1.txt").arg(n)));
            write_file(QStringLiteral("made_%1/inner/inside_%1.txt").arg(n));
        });
        QStringList announced;
        QObject::connect(
            &build, &FileBuildThread::root_finished, &build, [&] { announced = underscore_names(*store_, root); },
            Qt::DirectConnection);
        start_thread(&build);
        build.wait();
        FileIndexStore::set_finishing_step_hook({});
        mon.cancel();
        mon.wait();
        ASSERT_TRUE(changed.load());
        EXPECT_EQ(announced, on_disk());
    }
}

// A root inside another one (a second disk mounted under the first, which
// the outer root's walk does not enter) keeps its own changes: a file
// changed or made in it goes into its rows, never into the outer root's,
// where it would be listed a second time.
TEST_F(IndexFixture, AChangeOnADiskMountedInsideARootGoesToTheDisksRootAlone)
{
    // The inner folder is a file system of its own, which the outer walk never enters.
    const QString mount_point = tree_path(QStringLiteral("inner"));
    const std::vector<MountEntry> table = {{QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/a")},
                                           {mount_point, QStringLiteral("xfs"), QStringLiteral("/dev/b")}};
    PathPolicy::set_current(
        std::make_shared<PathPolicy>(PathForm::Posix, PathPolicy::DirExists{}, [table] { return table; }));
    write_file(QStringLiteral("outer_keep.txt"));
    write_file(QStringLiteral("inner/inner_keep.txt"));
    const QString outer = tree_path();
    const QString inner = tree_path(QStringLiteral("inner"));
    for (const auto& [root, excluded] : {std::pair{outer, QStringList{inner}}, std::pair{inner, QStringList{}}}) {
        FileBuildThread build(store_.get(), {root}, excluded, {}, true, true);
        QObject::connect(
            &build, &FileBuildThread::root_finished, &build,
            [this](const QString& r, qint64 count) { store_->mark_ready_mem(r, true, count); }, Qt::DirectConnection);
        start_thread(&build);
        build.wait();
    }
    const auto names = [this](const QString& root) { return underscore_names(*store_, root); };
    ASSERT_EQ(names(outer), QStringList({QStringLiteral("outer_keep.txt")}));
    FsUsnMonitorThread mon(
        inner, store_.get(),
        [outer, inner] {
            return QStringList{outer, inner};
        },
        {}, {}, true);
    Collected c;
    collect(mon, c);
    start_thread(&mon);
    ASSERT_TRUE(until([&] { return mon.watching(); }));
    write_file(QStringLiteral("inner/inner_keep.txt"), "changed");
    write_file(QStringLiteral("inner/inner_new.txt"));
    EXPECT_TRUE(until([&] { return names(inner).contains(QStringLiteral("inner_new.txt")); }))
        << names(inner).join(QLatin1Char(' ')).toStdString();
    mon.cancel();
    mon.wait();
    EXPECT_EQ(names(outer), QStringList({QStringLiteral("outer_keep.txt")}));
}

// A monitor of one root, its reports collected, running until it goes.
struct RunningMonitor {
    RunningMonitor(FileIndexStore& store, const QString& root)
        : mon(
            root, &store, [root] { return QStringList{root}; }, {}, {}, true)
    {
        collect(mon, c);
        start_thread(&mon);
    }
    ~RunningMonitor()
    {
        mon.cancel();
        mon.wait();
    }
    RunningMonitor(const RunningMonitor&) = delete;
    RunningMonitor& operator=(const RunningMonitor&) = delete;

    FsUsnMonitorThread mon;
    Collected c;
};

// Waits for the root's rows to become `expected`; the page is to have been
// told to search again.
void expect_rows_become(FileIndexStore& store, const QString& root, Collected& c, const QStringList& expected)
{
    EXPECT_TRUE(until([&] { return indexed_paths(store, root) == expected; }))
        << indexed_paths(store, root).join(QLatin1Char(' ')).toStdString();
    // The walk may commit before it ends and tells the page.
    EXPECT_TRUE(until([&] {
        std::lock_guard l(c.m);
        return c.bulks > 0;
    })) << "the page is not told to search again";
    std::lock_guard l(c.m);
    c.bulks = 0;
}

// A disk mounted on a folder of a built root hides what the folder held:
// the root's rows keep the folder and lose what was below it, and nothing of
// the disk comes in, whichever walk looks at the root again.
TEST_F(IndexFixture, WalksAfterTheBuildStayOnTheRootsFileSystem)
{
    const QString root = tree_path();
    const std::vector<std::pair<const char*, std::function<void()>>> walks = {
        {"verification",
         [&] {
             IndexVerifyThread v(store_.get());
             test::SignalCounter spy(&v, &IndexVerifyThread::verify_finished);
             v.submit(store_.get(), {root}, {}, {}, true);
             ASSERT_TRUE(spy.wait_for(1, 10000));
             v.stop();
         }},
        {"monitor's walk of its roots",
         [&] {
             FsUsnMonitorThread mon(
                 root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
             mon._resync_roots();
         }},
        {"folder watcher's look at the root folder",
         [&] {
             const DirSyncResult r = store_->refresh_dir(root, root);
             EXPECT_TRUE(r.gone_dirs.contains(tree_path(QStringLiteral("inner")))) << "the folder is still watched";
         }},
    };
    for (const auto& [walk, run] : walks) {
        SCOPED_TRACE(walk);
        write_file(QStringLiteral("keep.txt"));
        write_file(QStringLiteral("inner/hidden.txt"));
        build_root(*store_, root);
        test::ScratchMount disk(tree_path(QStringLiteral("inner")));
        if (!disk.mounted())
            GTEST_SKIP() << disk.refusal();
        write_file(QStringLiteral("inner/on_disk.txt"));
        write_file(QStringLiteral("inner/sub/deep.txt"));
        run();
        EXPECT_EQ(indexed_paths(*store_, root),
                  QStringList({tree_path(QStringLiteral("inner")), tree_path(QStringLiteral("keep.txt"))}));
        ASSERT_TRUE(disk.unmount());
    }
}

// A folder a disk was mounted on after the build is not watched into.
TEST_F(IndexFixture, InotifyMonitorLeavesADiskMountedInsideARootOut)
{
    write_file(QStringLiteral("inner/old.txt"));
    const QString root = tree_path();
    build_root(*store_, root);
    test::ScratchMount disk(tree_path(QStringLiteral("inner")));
    if (!disk.mounted())
        GTEST_SKIP() << disk.refusal();
    RunningMonitor running(*store_, root);
    int probes = 0;
    ASSERT_TRUE(
        until_watching(running.c, [&] { write_file(QStringLiteral("probe.txt"), QByteArray(++probes % 7 + 1, 'p')); }));
    write_file(QStringLiteral("inner/on_disk.txt"));
    write_file(QStringLiteral("after.txt")); // changes come in order: once this is in, the disk's was seen
    ASSERT_TRUE(until([&] { return indexed_paths(*store_, root).contains(tree_path(QStringLiteral("after.txt"))); }));
    EXPECT_FALSE(indexed_paths(*store_, root).contains(tree_path(QStringLiteral("inner/on_disk.txt"))));
}

// A root's disk taken from under it after its build, then another mounted
// onto the folder left: each time its rows become what the folder holds,
// with no change made inside it to tell, and the page is told to search again.
TEST_F(IndexFixture, ARootFollowsTheDisksTakenFromItAndMountedOntoIt)
{
    make_dir(QStringLiteral("disk"));
    const QString root = tree_path(QStringLiteral("disk"));
    test::ScratchMount first(root);
    if (!first.mounted())
        GTEST_SKIP() << first.refusal();
    write_file(QStringLiteral("disk/sub/a.txt"));
    build_root(*store_, root);
    ASSERT_EQ(indexed_paths(*store_, root).size(), 2);
    RunningMonitor running(*store_, root);
    ASSERT_TRUE(until([&] { return running.mon.watching(); }));
    const auto rows_become = [&](const QStringList& expected) {
        expect_rows_become(*store_, root, running.c, expected);
    };
    ASSERT_TRUE(first.unmount());
    rows_become({});
    test::ScratchMount second(root);
    ASSERT_TRUE(second.mounted()) << second.refusal();
    write_file(QStringLiteral("disk/b.txt"));
    rows_become({tree_path(QStringLiteral("disk/b.txt"))});
    std::lock_guard l(running.c.m);
    EXPECT_TRUE(running.c.failures.isEmpty()) << running.c.failures.join(QLatin1Char('\n')).toStdString();
}

// A disk mounted on a folder inside a followed root takes what the root held
// there out of its rows, and gives it back once it is taken away again.
TEST_F(IndexFixture, AFolderOfARootFollowsTheDiskMountedOnItAndTakenAway)
{
    write_file(QStringLiteral("keep.txt"));
    write_file(QStringLiteral("inner/old.txt"));
    const QString root = tree_path();
    build_root(*store_, root);
    const QStringList built = indexed_paths(*store_, root);
    RunningMonitor running(*store_, root);
    ASSERT_TRUE(until([&] { return running.mon.watching(); }));
    {
        test::ScratchMount disk(tree_path(QStringLiteral("inner")));
        if (!disk.mounted())
            GTEST_SKIP() << disk.refusal();
        write_file(QStringLiteral("inner/on_disk.txt"));
        expect_rows_become(*store_, root, running.c,
                           {tree_path(QStringLiteral("inner")), tree_path(QStringLiteral("keep.txt"))});
        ASSERT_TRUE(disk.unmount());
    }
    expect_rows_become(*store_, root, running.c, built);
}

TEST_F(IndexFixture, AChangeWrittenWhileAVerificationWritesTheSameRowGoesInOnce)
{
    write_file(QStringLiteral("old.txt"));
    const QString root = tree_path();
    brindle::test::build_by_listing(*store_, root);
    store_->mark_ready_mem(root, true);
    write_file(QStringLiteral("both.txt"), "seen by both writers");

    // The verification lists the folder and writes it between the change's
    // look-up of the row and its write. It waits at the file's write gate
    // while the change holds it; then the change goes on.
    const std::shared_ptr<SqliteWriteGate> gate =
        SqliteWriteGate::for_file(FileIndexStore::_db_path(FileIndexStore::_partition(root)));
    std::atomic<bool> verifier_done{false};
    std::exception_ptr verifier_error;
    std::unique_ptr<GuardedThread> verifier;
    UpkeepRowWriter::set_before_write_hook([&] {
        if (verifier)
            return;
        verifier.reset(GuardedThread::create([&] {
            try {
                IndexConn conn = store_->write_conn(root);
                const qint64 rid = FileIndexStore::_ensure_root(*conn, root, true);
                const DirChildren children = FileIndexStore::scan_dir(root);
                FileIndexStore::sync_dir(*conn, rid, root, children, FileIndexStore::dir_sig(children));
            } catch (...) {
                verifier_error = std::current_exception();
            }
            verifier_done.store(true);
        }));
        start_thread(verifier.get());
        while (!gate->others_waiting() && !verifier_done.load())
            QThread::msleep(1);
    });
    FsUsnMonitorThread mon(
        root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
    const QFileInfo info(tree_path(QStringLiteral("both.txt")));
    UsnChangeBatch batch{{QStringLiteral("add"), info.filePath(), std::nullopt, false, info.size(),
                          double(info.lastModified().toMSecsSinceEpoch()) / 1000.0}};
    const QSet<QString> failed = mon._write_batch(batch);
    UpkeepRowWriter::set_before_write_hook({});
    ASSERT_TRUE(verifier);
    verifier->wait();
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_FALSE(verifier_error) << "the verification's write failed";
    EXPECT_EQ(batch[0].edit, UsnChangeRecord::IndexEdit::inserted);
    IndexConn conn = store_->read_conn(root);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT COUNT(*) FROM files WHERE name='both.txt'"))->toLongLong(), 1);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT size FROM files WHERE name='both.txt'"))->toLongLong(), info.size());
}

} // namespace
