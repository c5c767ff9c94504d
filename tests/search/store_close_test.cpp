#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "search/file_filter_query.h"
#include "search/index_test_support.h"
#include "search/name_gram_index.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

using namespace brindle;
using brindle::test::build_by_listing;
using brindle::test::IndexFixture;

namespace {

// Holds the store's background work at its hook until released. The waits
// have bounds only so that a broken close fails instead of hanging.
class HeldWork {
public:
    HeldWork()
    {
        FileIndexStore::set_before_compaction_hook([this] {
            reached_.set_value();
            release_future_.wait_for(std::chrono::seconds(60));
        });
    }
    ~HeldWork()
    {
        release();
        FileIndexStore::set_before_compaction_hook({});
    }
    bool reached() { return reached_future_.wait_for(std::chrono::seconds(60)) == std::future_status::ready; }
    void release()
    {
        if (!released_)
            release_.set_value();
        released_ = true;
    }

private:
    std::promise<void> reached_;
    std::future<void> reached_future_ = reached_.get_future();
    std::promise<void> release_;
    std::shared_future<void> release_future_ = release_.get_future().share();
    bool released_ = false;
};

bool all_threads_ended()
{
    QDeadlineTimer guard(60000);
    while (_running_live_threads() > 0 && !guard.hasExpired())
        QThread::msleep(5);
    return _running_live_threads() == 0;
}

} // namespace

// The store's end stops its long background work instead of waiting for it:
// the destructor returns while the work is still held at a point outside
// SQLite, and once released the work goes no further. A stop that only
// interrupts what runs at that moment lets the next statement run whole.
TEST_F(IndexFixture, ClosingTheStoreStopsItsBackgroundWorkAtItsNextStatement)
{
    struct CloseCase {
        const char* name;
        std::function<void(FileIndexStore& store, const QString& root, const QString& db)> start;
        // What the database shows when the held work did not go on.
        std::function<void(const QString& root, const QString& db)> expect_untouched;
    };
    const std::vector<CloseCase> cases = {
        {"a vacuum",
         [](FileIndexStore& store, const QString& root, const QString& db) {
             // Free pages, which a compaction would give back.
             auto conn = SqliteConnection::open(db);
             conn->execute(QStringLiteral("CREATE TABLE pad(x)"));
             conn->execute(
                 QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200) "
                                "INSERT INTO pad SELECT randomblob(4000) FROM n"));
             conn->execute(QStringLiteral("DROP TABLE pad"));
             conn->commit();
             ASSERT_GT(sqlite_cli(db, QStringLiteral("PRAGMA freelist_count")).toInt(), 100);
             store.vacuum_partition_async(root);
         },
         [](const QString&, const QString& db) {
             EXPECT_GT(sqlite_cli(db, QStringLiteral("PRAGMA freelist_count")).toInt(), 100);
         }},
        {"a name-index rebuild",
         [](FileIndexStore& store, const QString& root, const QString&) {
             {
                 IndexConn writer = store.write_conn(root);
                 NameGramIndex::reset(*writer);
                 writer->commit();
             }
             store.restore_name_index_async(root);
         },
         [](const QString&, const QString& db) {
             EXPECT_EQ(sqlite_cli(db, QStringLiteral("SELECT COUNT(*) FROM name_gram_mark")), QStringLiteral("0"));
             EXPECT_EQ(sqlite_cli(db, QStringLiteral("SELECT COUNT(*) FROM name_grams")), QStringLiteral("0"));
         }},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(tree_path()).removeRecursively();
        QDir(file_index_dir()).removeRecursively();
        store_ = std::make_unique<FileIndexStore>();
        for (int i = 0; i < 300; ++i)
            write_file(QStringLiteral("D%1/report_%2.txt").arg(i % 7).arg(i));
        const QString root = tree_path();
        test::build_by_listing(*store_, root);
        const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
        ASSERT_TRUE(all_threads_ended());

        HeldWork held;
        c.start(*store_, root, db);
        ASSERT_TRUE(held.reached());
        // Returns with the work still held; a wait for it would end only
        // when the hook gives up, and the work would then run on.
        store_.reset();
        held.release();
        ASSERT_TRUE(all_threads_ended());
        c.expect_untouched(root, db);

        // What was left is sound: the next store finds every name.
        store_ = std::make_unique<FileIndexStore>();
        ASSERT_TRUE(store_->cache_valid(root, true));
        QStringList found;
        FileFilterQuery q = store_->iter_filter(root, {QStringLiteral("report_299")});
        while (auto r = q.next())
            found.append(r->full);
        EXPECT_EQ(found, QStringList{tree_path(QStringLiteral("D5/report_299.txt"))});
        ASSERT_TRUE(all_threads_ended());
    }
}

// The window writes readiness while a build, on its own thread, starts the
// compaction of each finished root: each of the two may clear away the
// other's finished threads, whose end may be being reported on the thread
// that owns them at that moment.
namespace {

// Holds the report of a readiness thread's end (the queued call of its
// finished signal) on the window's thread while `clear_away` runs on another
// thread, and tells whether the thread was deleted meanwhile. Such a report
// is then dropped, as it would reach a deleted object.
class HeldEndReport : public QObject {
    Q_DISABLE_COPY_MOVE(HeldEndReport)
public:
    explicit HeldEndReport(std::function<void()> clear_away) : clear_away_(std::move(clear_away))
    {
        qApp->installEventFilter(this);
    }
    ~HeldEndReport() override { qApp->removeEventFilter(this); }
    bool held() const { return held_; }
    bool deleted_under_report() const { return deleted_under_report_; }
    bool cleared_in_time() const { return cleared_in_time_; }
    const QPointer<QObject>& reported_thread() const { return reported_; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        auto* ended = qobject_cast<GuardedThread*>(receiver);
        if (held_ || event->type() != QEvent::MetaCall || !ended
            || !ended->objectName().startsWith(QLatin1String("fs_ready_")))
            return false;
        held_ = true;
        reported_ = ended;
        auto cleared = std::make_shared<std::promise<void>>();
        std::future<void> done = cleared->get_future();
        std::thread other([this, cleared] {
            clear_away_();
            cleared->set_value();
        });
        cleared_in_time_ = done.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        if (cleared_in_time_)
            other.join();
        else
            other.detach();
        deleted_under_report_ = reported_.isNull();
        return deleted_under_report_;
    }

private:
    std::function<void()> clear_away_;
    bool held_ = false;
    bool deleted_under_report_ = false;
    bool cleared_in_time_ = false;
    QPointer<QObject> reported_;
};

// Gives the window's thread its events, deferred deletes too as its event
// loop does, until `done` holds: for at most a minute, so that a broken build
// fails instead of hanging.
bool pump_until(const std::function<bool()>& done)
{
    const QDeadlineTimer bound(60000);
    while (!done() && !bound.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return done();
}

} // namespace

// A build starting a compaction clears away the readiness thread whose end
// the window is reporting: the thread is deleted only after that report.
TEST_F(IndexFixture, ABuildClearingAwayTheWindowsEndedThreadLeavesItUntilItsEndIsReported)
{
    write_file(QStringLiteral("a.txt"));
    const QString root = tree_path();
    build_by_listing(*store_, root);
    store_->mark_ready_mem(root, true);

    HeldEndReport report([this, root] { store_->vacuum_partition_async(root); });
    ASSERT_TRUE(store_->persist_ready_async(root));
    ASSERT_TRUE(pump_until([&] { return report.held(); }));
    ASSERT_TRUE(report.cleared_in_time());
    EXPECT_FALSE(report.deleted_under_report());
    // Cleared away all the same, once its end was reported.
    EXPECT_TRUE(pump_until([&] { return report.reported_thread().isNull(); }));
    EXPECT_TRUE(pump_until([&] { return !store_->has_running_threads(); }));
}

// The window clears away the compaction that a build's thread started and
// that ended: it goes on the window's thread, whatever thread started it.
TEST_F(IndexFixture, TheWindowClearingAwayABuildsEndedThreadDeletesIt)
{
    write_file(QStringLiteral("a.txt"));
    const QString root = tree_path();
    build_by_listing(*store_, root);
    store_->mark_ready_mem(root, true);

    std::promise<QThread*> compaction;
    std::future<QThread*> started = compaction.get_future();
    std::atomic<bool> taken{false};
    FileIndexStore::set_before_compaction_hook([&] {
        if (!taken.exchange(true))
            compaction.set_value(QThread::currentThread());
    });
    const auto unhook = qScopeGuard([] { FileIndexStore::set_before_compaction_hook({}); });
    std::thread build([this, root] { store_->vacuum_partition_async(root); });
    build.join();
    ASSERT_EQ(started.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Kept in the store until cleared away, so it is still there.
    const QPointer<QThread> vacuum(started.get());
    ASSERT_TRUE(vacuum->wait(QDeadlineTimer(60000)));

    ASSERT_TRUE(store_->persist_ready_async(root));
    EXPECT_TRUE(pump_until([&] { return vacuum.isNull(); }));
    EXPECT_TRUE(pump_until([&] { return !store_->has_running_threads(); }));
}

// Work that ends with the store and asks it for one more thread (an edit's
// checkpoint, say) once the store's end has taken the threads it waits for
// starts none: one started then would never be waited for nor deleted. Every
// thread the store did start is deleted once it has ended.
TEST_F(IndexFixture, NoThreadOfTheStoreStartsOnceItsEndHasTakenItsThreads)
{
    write_file(QStringLiteral("a.txt"));
    const QString root = tree_path();
    build_by_listing(*store_, root);
    ASSERT_TRUE(pump_until([&] { return !store_->has_running_threads(); }));

    QMutex lock;
    std::vector<QPointer<QThread>> started;
    _set_live_thread_gate_hooks({{}, {}, [&](QThread* t) {
                                     const QMutexLocker guard(&lock);
                                     started.emplace_back(t);
                                 }});
    const auto unhook_gate = qScopeGuard([] { _set_live_thread_gate_hooks({}); });
    FileIndexStore* store = store_.get();
    std::atomic<bool> asked{false};
    std::atomic<bool> end_seen{false};
    // The compaction below is the thread the end waits for; on it, once the
    // end has taken the store's list of threads, more work is asked for.
    FileIndexStore::set_before_compaction_hook([&] {
        if (asked.exchange(true))
            return;
        const QDeadlineTimer bound(60000);
        while (store->has_running_threads() && !bound.hasExpired())
            QThread::usleep(200);
        end_seen = !bound.hasExpired();
        store->vacuum_partition_async(root);
    });
    const auto unhook = qScopeGuard([] { FileIndexStore::set_before_compaction_hook({}); });
    store_->vacuum_partition_async(root);
    const QDeadlineTimer bound(60000);
    while (!asked && !bound.hasExpired())
        QThread::usleep(200);
    ASSERT_TRUE(asked);
    store_.reset();
    EXPECT_TRUE(end_seen);
    ASSERT_TRUE(all_threads_ended());
    const auto all_deleted = [&] {
        const QMutexLocker guard(&lock);
        return std::all_of(started.cbegin(), started.cend(), [](const QPointer<QThread>& t) { return t.isNull(); });
    };
    EXPECT_TRUE(pump_until(all_deleted));
    const QMutexLocker guard(&lock);
    EXPECT_EQ(started.size(), 1U); // the compaction the end waited for, and no other
}
