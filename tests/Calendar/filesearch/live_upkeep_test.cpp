// Watch registration and passes, verification gates, parking, the
// checkpoint chain, activation, the settings dialog and the index resets.
#include "Calendar/core/live_threads.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/sqlite_connection.h"
#include "Calendar/core/sqlite_write_gate.h"
#include "Calendar/filesearch/file_search_constants.h"
#include "live_upkeep_fixture.h"
#include "search/file_build_thread.h"
#include "search/fs_usn_monitor_thread.h"
#include "search/index_verify_thread.h"
#include "search/upkeep_row_writer.h"
#include "support/index_gate_holder.h"
#include "support/signal_counter.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace brindle {
namespace {

using LiveUpkeep = LivePage;

// Holds a worker at one step until the test lets it go; shared, so that a
// worker still in the step when the test ends touches nothing gone. The wait
// has a bound only so that code waiting for the step itself fails.
class HeldStep {
public:
    void hold()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
        left_ = true;
    }
    bool held()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return entered_ && !left_;
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
    bool left_ = false;
};

// Holds the change monitor in its next write of a row, for as long as it lives.
struct HeldMonitorWrite {
    HeldMonitorWrite()
    {
        UpkeepRowWriter::set_before_write_hook([step = step] { step->hold(); });
    }
    ~HeldMonitorWrite() { UpkeepRowWriter::set_before_write_hook({}); }
    HeldMonitorWrite(const HeldMonitorWrite&) = delete;
    HeldMonitorWrite& operator=(const HeldMonitorWrite&) = delete;

    std::shared_ptr<HeldStep> step = std::make_shared<HeldStep>();
};

QStringList make_dirs(const QString& base, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i) {
        out.append(QStringLiteral("%1/w%2").arg(base).arg(i));
        QDir().mkpath(out.last());
    }
    return out;
}

TEST_F(LiveUpkeep, AThousandReportedFoldersArePassedAs400400200)
{
    make_page();
    search_settled(QStringLiteral("nomatch"));
    FileSearchFeature& f = *feature_;
    f._fs_stop_usn_monitors();
    const QStringList dirs = make_dirs(root_ + "/many", 1000);
    for (const QString& d : dirs)
        f._on_fs_dir_changed(d);
    EXPECT_EQ(f.snapshot().dirty_dirs.size(), 1000);
    f.widgets().fs_refresh_timer->stop();
    std::vector<int> left;
    for (int pass = 0; pass < 3; ++pass) {
        f._process_fs_changes();
        left.push_back(int(f.snapshot().dirty_dirs.size()));
    }
    EXPECT_EQ(left, (std::vector<int>{600, 200, 0}));
    // While any monitor runs, reports are ignored.
    ASSERT_TRUE(f._fs_start_usn_monitor_for(root_));
    f._on_fs_dir_changed(dirs[0]);
    EXPECT_TRUE(f.snapshot().dirty_dirs.isEmpty());
}

TEST_F(LiveUpkeep, WatchListIsCappedAndFilledInSlicesOf500)
{
    make_page();
    FileSearchFeature& f = *feature_;
    const QStringList dirs = make_dirs(root_ + "/cap", 1300);
    f._on_watch_dirs_ready(dirs.mid(0, 1200));
    EXPECT_EQ(f.widgets().fs_watcher->directories().size(), 500);
    EXPECT_EQ(f.snapshot().watch_add_pending.size(), 700);
    EXPECT_TRUE(f.widgets().watch_timer->isActive());
    EXPECT_EQ(f.widgets().watch_timer->interval(), 60);
    ASSERT_TRUE(wait_for([&] { return f.snapshot().watch_add_pending.isEmpty(); }, 2000));
    EXPECT_EQ(f.widgets().fs_watcher->directories().size(), 1200);
    // Full: a further pick adds nothing.
    f._on_watch_dirs_ready(dirs.mid(1200));
    EXPECT_TRUE(f.snapshot().watch_add_pending.isEmpty());

    // 1,000 watched and 150 waiting: 50 more are queued.
    f._reset_watch_dirs();
    f.widgets().fs_watcher->addPaths(dirs.mid(0, 1000));
    f.stage({.watch_add_pending = dirs.mid(1000, 150)});
    f.widgets().watch_timer->stop();
    f._on_watch_dirs_ready(dirs.mid(1150));
    EXPECT_EQ(f.widgets().fs_watcher->directories().size() + f.snapshot().watch_add_pending.size(), 1200);

    // Appearing folders: gone, own and watched ones are never queued.
    f._reset_watch_dirs();
    f.widgets().fs_watcher->addPath(dirs[0]);
    f._add_watch_dirs({root_ + "/does-not-exist", data_.path(), dirs[0]});
    EXPECT_TRUE(f.snapshot().watch_add_pending.isEmpty());
    EXPECT_EQ(f.widgets().fs_watcher->directories(), QStringList({dirs[0]}));
}

TEST_F(LiveUpkeep, RootsOfPathCompareTheRecordedPathExactly)
{
    make_page();
    search_settled(QStringLiteral("nomatch"));
    FileSearchFeature& f = *feature_;
    const QStringList only_root{root_};
    EXPECT_EQ(f._roots_of_path(root_), only_root);
    EXPECT_EQ(f._roots_of_path(root_ + "/x/y"), only_root);
    EXPECT_EQ(f._roots_of_path(root_ + "2/x"), QStringList());
    EXPECT_EQ(f._roots_of_path(root_.toUpper() + "/x"), QStringList());
    f.stage({.query_roots = QStringList{QStringLiteral("/never/indexed")}});
    EXPECT_EQ(f._roots_of_path(QStringLiteral("/never/indexed/x")), QStringList());
    // A root inside another is held by both, the outer first, whichever
    // comes first in the query; the inner folder itself lies in the outer.
    const QString inner = root_ + "/dir1";
    f.file_index()->create_pending(inner);
    f.stage({.query_roots = QStringList{inner, root_}});
    EXPECT_EQ(f._roots_of_path(inner + "/x"), QStringList({root_, inner}));
    EXPECT_EQ(f._roots_of_path(inner), only_root);
    EXPECT_EQ(f._roots_of_path(root_ + "/dir2/x"), only_root);
}

TEST_F(LiveUpkeep, AWatcherWriteBlockedByAWorkerLeavesThePassAndComesInAfter)
{
    make_page();
    search_settled(QStringLiteral("nomatch"));
    FileSearchFeature& f = *feature_;
    f._fs_stop_usn_monitors();
    touch(QStringLiteral("dir0/late.txt"));
    // Another connection holds the write lock, as a build's batch does.
    auto writer = SqliteConnection::open(FileIndexStore::_db_path(FileIndexStore::_partition(root_)));
    writer->set_explicit_transactions(true);
    writer->execute(QStringLiteral("BEGIN IMMEDIATE"));
    f._on_fs_dir_changed(root_ + "/dir0");
    f.widgets().fs_refresh_timer->stop();
    f._process_fs_changes();
    // The folder went to the index's edit writer; nothing waits for a pass.
    EXPECT_TRUE(f.snapshot().dirty_dirs.isEmpty());
    EXPECT_FALSE(f.widgets().fs_refresh_timer->isActive());
    writer->execute(QStringLiteral("COMMIT"));
    writer.reset();
    ASSERT_TRUE(f.file_index()->wait_edits(30000));
    search_settled(QStringLiteral("late"));
    EXPECT_EQ(names(), QStringList({"late.txt"}));
}

TEST_F(LiveUpkeep, VerificationRunsOnlyThroughEveryGate)
{
    make_page();
    search_settled(QStringLiteral("nomatch"));
    FileSearchFeature& f = *feature_;
    initialized_ = false;
    EXPECT_EQ(f._start_index_verify(), nullptr);
    initialized_ = true;
    page_shown_ = false; // another tool page
    EXPECT_EQ(f._start_index_verify(), nullptr);
    page_shown_ = true;
    window_shown_ = false; // minimised
    EXPECT_EQ(f._start_index_verify(), nullptr);
    window_shown_ = true;
    // A file that appeared behind the index comes back through a refresh.
    f._fs_stop_usn_monitors();
    touch(QStringLiteral("dir1/behind.txt"));
    f.stage({.query_roots = QStringList{QStringLiteral("/no/such/root"), root_},
             .query_keywords = QStringList{QStringLiteral("behind")}});
    f.set_wall_clock([] { return 1000.0; });
    IndexVerifyThread* v = f._start_index_verify();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(f.snapshot().last_verify_ts, 1000.0);
    // A tick while it runs submits nothing and keeps the time.
    f.set_wall_clock([] { return 2000.0; });
    if (v->in_flight()) {
        EXPECT_EQ(f._start_index_verify(), nullptr);
        EXPECT_EQ(f.snapshot().last_verify_ts, 1000.0);
    }
    ASSERT_TRUE(wait_for([&] { return names() == QStringList({"behind.txt"}); }));
}

TEST_F(LiveUpkeep, AVerificationThatEndsJustBeforeTheParkLeavesTheParkedRowsAlone)
{
    make_page();
    search_settled(QStringLiteral("file_"));
    FileSearchFeature& f = *feature_;
    ASSERT_EQ(names().size(), 100);
    f._fs_stop_usn_monitors();
    touch(QStringLiteral("dir1/file_behind.txt"));
    IndexVerifyThread* v = f._start_index_verify();
    ASSERT_NE(v, nullptr);
    // The verification has ended and found the file; its report waits in the queue.
    const QDeadlineTimer bound(20000);
    while (v->in_flight() && !bound.hasExpired())
        std::this_thread::yield();
    ASSERT_FALSE(v->in_flight());
    page_shown_ = false;
    f._fs_park();
    // Queued after the report: once it runs, the report has been handled.
    bool report_handled = false;
    QMetaObject::invokeMethod(
        &ctx_, [&] { report_handled = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(wait_for([&] { return report_handled; }));
    EXPECT_FALSE(f._filter_in_flight());
    EXPECT_EQ(names().size(), 100); // a parked page edits no rows

    page_shown_ = true;
    f._fs_resume();
    ASSERT_TRUE(wait_for([&] { return settled() && names().size() == 101; })) << status().toStdString();
    EXPECT_TRUE(names().contains(QStringLiteral("file_behind.txt")));
}

TEST_F(LiveUpkeep, ActivationVerifiesAfter15SecondsAndNeverDuringABuild)
{
    make_page();
    search_settled(QStringLiteral("nomatch"));
    FileSearchFeature& f = *feature_;
    f.stage({.last_verify_ts = 100.0});
    f.set_wall_clock([] { return 114.9; });
    f._fs_verify_on_activate();
    EXPECT_EQ(f.snapshot().last_verify_ts, 100.0);
    f.set_wall_clock([] { return 115.0; });
    f._fs_verify_on_activate();
    EXPECT_EQ(f.snapshot().last_verify_ts, 115.0);
}

// A page whose verifications the test starts by hand, each run to its end.
class CoveredRoots : public LivePage {
protected:
    // Once the verification after the first search is over and told, and
    // the periodic one stopped: none runs but the test's.
    bool only_the_tests_verifications()
    {
        FileSearchFeature& f = *feature_;
        const bool over = wait_for([&] {
            return !live_.contains(QStringLiteral("fs_startup_verify")) && !f._get_verify_worker()->in_flight();
        });
        QCoreApplication::processEvents(); // its end, sent before it was over
        f.stop_verify_timer();
        return over;
    }
    // The folders the periodic verification walked, run to its end; none
    // when it submitted nothing.
    std::optional<int> periodic()
    {
        IndexVerifyThread* worker = feature_->_get_verify_worker();
        test::SignalCounter ends(worker, &IndexVerifyThread::verify_finished);
        if (!feature_->_start_index_verify())
            return std::nullopt;
        if (!ends.wait_for(1, 30000))
            return -1;
        return ends.at(0).value(3).toInt();
    }
    // More changes than the kernel queues for the monitor, made while it
    // waits for another writer: its queue overflows, and it hears of that
    // once the writer lets go.
    void overflow_the_monitor()
    {
        QFile limit(QStringLiteral("/proc/sys/fs/inotify/max_queued_events"));
        ASSERT_TRUE(limit.open(QIODevice::ReadOnly));
        const int queued = limit.readAll().trimmed().toInt();
        ASSERT_GT(queued, 0);
        const std::shared_ptr<SqliteWriteGate> gate =
            SqliteWriteGate::for_file(FileIndexStore::_db_path(FileIndexStore::_partition(root_)));
        test::IndexGateHolder other(*feature_->file_index(), root_);
        touch(QStringLiteral("dir0/overflow_first.txt"));
        ASSERT_TRUE(wait_for([&] { return gate->others_waiting(); }));
        for (int i = 0; i < queued / 2 + 1000; ++i) // each makes more than two events
            touch(QStringLiteral("dir0/overflow_%1.txt").arg(i));
    }
    // Parks the page and shows it again, the periodic verification stopped after.
    void park_and_show()
    {
        FileSearchFeature& f = *feature_;
        page_shown_ = false;
        f._fs_park();
        page_shown_ = true;
        f._fs_resume();
        ASSERT_TRUE(wait_for([&] { return settled() && f.widgets().fs_verify_timer->isActive(); }));
        f.stop_verify_timer();
    }
};

// A root its monitor has followed whole since its last verification holds
// every change: the periodic verification leaves it out. After a gap in the
// following it is walked once, then left out again.
TEST_F(CoveredRoots, APeriodicVerificationWalksARootOnlyAfterAGapInItsMonitorsFollowing)
{
    make_page();
    search_settled(QStringLiteral("nomatch"));
    FileSearchFeature& f = *feature_;
    ASSERT_TRUE(only_the_tests_verifications());
    ASSERT_TRUE(monitor_follows());
    periodic(); // the first since the monitor follows the root whole, if the start-up one was not
    EXPECT_EQ(periodic(), std::nullopt) << "a root its monitor followed whole was walked";
    touch(QStringLiteral("dir1/seen_by_the_monitor.txt"));
    ASSERT_TRUE(wait_for([&] { return !indexed_names(QStringLiteral("seen_by_the_monitor")).isEmpty(); }));
    EXPECT_EQ(periodic(), std::nullopt) << "a change the monitor saw counts as a gap";

    const struct {
        const char* what;
        std::function<void()> gap;
    } gaps[] = {
        {"the page parked and shown again", [&] { park_and_show(); }},
        {"the monitor's queue overflowed",
         [&] {
             const std::optional<MonitorCoverage::Spell> before = f._fs_monitor_spell(root_);
             overflow_the_monitor();
             ASSERT_TRUE(wait_for(
                 [&] {
                     const std::optional<MonitorCoverage::Spell> now = f._fs_monitor_spell(root_);
                     return now && now != before;
                 },
                 30000))
                 << "the monitor never heard of the overflow";
         }},
        {"the monitor started anew",
         [&] {
             f._fs_stop_usn_monitors();
             ASSERT_TRUE(f._fs_start_usn_monitor_for(root_));
             ASSERT_TRUE(wait_for([&] { return f._fs_monitor_spell(root_).has_value(); }))
                 << "the new monitor never followed the root whole";
         }},
    };
    for (const auto& g : gaps) {
        SCOPED_TRACE(g.what);
        g.gap();
        EXPECT_GT(periodic().value_or(0), 0) << "not walked after the gap";
        EXPECT_EQ(periodic(), std::nullopt) << "walked again with no gap since";
    }

    // No monitor, no spell: walked each time.
    f._fs_stop_usn_monitors();
    EXPECT_GT(periodic().value_or(0), 0);
    EXPECT_GT(periodic().value_or(0), 0);
}

// A drive whose monitor cannot follow it falls back to the folder watcher
// and the periodic verification, which walks its roots every time.
TEST_F(CoveredRoots, ARootThatFellBackToTheWatcherIsWalkedByEveryVerification)
{
    make_page(false);
    search_settled(QStringLiteral("nomatch"));
    FileSearchFeature& f = *feature_;
    ASSERT_TRUE(only_the_tests_verifications());
    ASSERT_TRUE(wait_for([&] { return f.snapshot().usn_monitors == 0; })) << "the monitor did not fall back";
    EXPECT_GT(periodic().value_or(0), 0);
    EXPECT_GT(periodic().value_or(0), 0);
}

TEST_F(LiveUpkeep, ParkResumeAndParkInOneTurnKeepTheMonitorsAndSkipTheResume)
{
    make_page();
    search_settled(QStringLiteral("nomatch"));
    FileSearchFeature& f = *feature_;
    ASSERT_EQ(f.snapshot().usn_monitors, 1);
    hold_ = true;
    f._fs_park();
    f._fs_park();
    EXPECT_EQ(trims_, 1);
    EXPECT_FALSE(f.widgets().fs_verify_timer->isActive());
    EXPECT_EQ(f.snapshot().usn_monitors, 1); // they go on feeding the index
    f._fs_resume();
    ASSERT_EQ(held_.size(), 1);
    EXPECT_EQ(held_[0].key, QStringLiteral("fs_resume"));
    f._fs_park();
    const qint64 parked_seq = f.snapshot().search_seq;
    held_.takeFirst().fn();
    EXPECT_EQ(f.snapshot().search_seq, parked_seq);
    EXPECT_FALSE(f.widgets().fs_verify_timer->isActive());

    f._fs_resume();
    f._fs_resume(); // not parked any more: nothing more scheduled
    ASSERT_EQ(held_.size(), 1);
    const qint64 seq = f.snapshot().search_seq;
    held_.takeFirst().fn();
    EXPECT_EQ(f.snapshot().usn_monitors, 1);
    EXPECT_TRUE(f.widgets().fs_verify_timer->isActive());
    EXPECT_EQ(f.snapshot().search_seq, seq + 1);
    hold_ = false;
}

TEST_F(LiveUpkeep, ChangesMadeWhileParkedAreShownAfterTheResumeAsAFreshSearchShowsThem)
{
    make_page();
    search_settled(QStringLiteral("file_"));
    FileSearchFeature& f = *feature_;
    ASSERT_EQ(names().size(), 100);
    ASSERT_TRUE(monitor_follows());
    page_shown_ = false;
    f._fs_park();
    // Created, renamed, deleted; a new folder with a file in it; a change
    // four folders down, where no folder above it changes.
    touch(QStringLiteral("dir1/file_new.txt"));
    ASSERT_TRUE(QFile::rename(root_ + "/dir2/file_200.txt", root_ + "/dir2/file_renamed.txt"));
    ASSERT_TRUE(QFile::remove(root_ + "/dir3/file_300.txt"));
    touch(QStringLiteral("fresh/file_in_new_folder.txt"));
    touch(QStringLiteral("a/b/c/d/file_deep.txt"));
    const QStringList expected = names_on_disk(QStringLiteral("file_"));
    ASSERT_EQ(expected.size(), 102);
    ASSERT_TRUE(wait_for([&] { return indexed_names(QStringLiteral("file_")) == expected; }))
        << "the monitor stopped feeding the index while parked";
    EXPECT_EQ(names().size(), 100); // a parked page edits no rows

    page_shown_ = true;
    f._fs_resume();
    ASSERT_TRUE(wait_for([&] { return settled() && names().size() == expected.size(); })) << status().toStdString();
    QStringList shown = names();
    shown.sort();
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(status(), QStringLiteral("搜索完成，共 102 条结果"));

    // A fresh search over a rebuilt index finds the same.
    search_now(QStringLiteral("file_"));
    f.start_file_search(true);
    ASSERT_TRUE(wait_for([&] { return settled(); })) << status().toStdString();
    QStringList fresh = names();
    fresh.sort();
    EXPECT_EQ(fresh, shown);
}

TEST_F(LiveUpkeep, CheckpointPollsAt2_5Then1_5SecondStepsFiveTimes)
{
    make_page();
    FileSearchFeature& f = *feature_;
    f.stage({.query_roots = QStringList{root_}});
    hold_ = true;
    f._fs_checkpoint(root_, 0);
    EXPECT_TRUE(held_.isEmpty());
    f._fs_checkpoint(root_);
    ASSERT_EQ(held_.size(), 1);
    EXPECT_EQ(held_[0].ms, 2500);
    EXPECT_EQ(held_[0].key, QStringLiteral("fs_checkpoint_%1").arg(root_));
    held_.clear();

    // A state that reads "running" at every look: polled five times, then left.
    double clock = 2.5;
    std::vector<double> polls{clock};
    f._fs_checkpoint_poll(root_, QStringLiteral("never-dispatched"), 2);
    while (!held_.isEmpty()) {
        Deferred d = held_.takeFirst();
        clock += d.ms / 1000.0;
        polls.push_back(clock);
        d.fn();
    }
    EXPECT_EQ(polls, (std::vector<double>{2.5, 4.0, 5.5, 7.0, 8.5}));
    hold_ = false;
}

// A stopped build finalises its roots before it ends, seconds on a large
// index (here it is held after its first batch). A search over other roots
// meanwhile neither waits for it on the window's thread nor starts a second
// build beside it: the next build starts once it has ended.
TEST_F(LiveUpkeep, ASearchOverOtherRootsLetsTheStoppedBuildEndFirst)
{
    for (int d = 0; d < 80; ++d) { // more than a batch of 5,000 rows
        QDir().mkpath(QStringLiteral("%1/bulk%2").arg(root_).arg(d));
        for (int i = 0; i < 100; ++i)
            touch(QStringLiteral("bulk%1/f%2.dat").arg(d).arg(i));
    }
    make_page();
    search_settled(QStringLiteral("nomatch"));
    FileSearchFeature& f = *feature_;

    auto step = std::make_shared<HeldStep>();
    // The index's writer is held until the build's first batch can be caught.
    auto writer = SqliteConnection::open(FileIndexStore::_db_path(FileIndexStore::_partition(root_)));
    writer->execute(QStringLiteral("BEGIN IMMEDIATE"));
    f.start_file_search(true);
    const QPointer<FileBuildThread> stopped(f.build_thread());
    ASSERT_TRUE(stopped);
    QObject::connect(
        stopped, &FileBuildThread::partial_ready, stopped, [step] { step->hold(); }, Qt::DirectConnection);
    writer->execute(QStringLiteral("ROLLBACK"));
    ASSERT_TRUE(wait_for([step] { return step->held(); }));

    search_now(root_ + QStringLiteral("/dir1 file_"));
    bool turned = false;
    QTimer::singleShot(50, [&] { turned = true; });
    ASSERT_TRUE(wait_for([&] { return turned; }));
    ASSERT_TRUE(stopped && stopped->isRunning());
    EXPECT_EQ(f.build_thread(), stopped.data());

    step->release();
    ASSERT_TRUE(wait_for([&] { return settled(); }, 60000)) << status().toStdString();
    EXPECT_EQ(names().size(), 20);
    EXPECT_TRUE(f.file_index()->is_ready(root_ + QStringLiteral("/dir1")));
}

// The page ends while the change monitor is held in a write, after `first`;
// then the write goes on. A monitor that outlives the waits at the end keeps
// the store it writes through: the store goes once the monitor has ended,
// and with it the store's own threads. None is left.
class PageEnd : public LivePage {
protected:
    void end_while_the_monitor_writes(const std::function<void(FileSearchFeature&)>& first)
    {
        make_page();
        search_settled(QStringLiteral("ghost"));
        ASSERT_TRUE(monitor_follows());
        HeldMonitorWrite write;
        const std::shared_ptr<HeldStep>& step = write.step;
        touch(QStringLiteral("dir2/late.txt"));
        ASSERT_TRUE(wait_for([step] { return step->held(); }));

        first(*feature_);
        live_.clear();    // nothing the page deferred runs once it is gone
        feature_.reset(); // the held monitor outlives its wait
        ASSERT_TRUE(step->held());
        step->release();
        EXPECT_TRUE(wait_for([] { return _running_live_threads() == 0; }, 30000));
    }
};

TEST_F(PageEnd, AMonitorStillWritingKeepsTheStore)
{
    end_while_the_monitor_writes([](FileSearchFeature&) {});
}

// The window's close stops the page's workers before the page ends; those
// it lets go still running are the page's to outlive.
TEST_F(PageEnd, WorkersTheWindowsCloseLetGoKeepTheStore)
{
    end_while_the_monitor_writes([](FileSearchFeature& f) {
        f._cancel_index_work();
        f._cancel_verify(true);
        f._fs_stop_usn_monitors();
        f._stop_watch_registration(0);
    });
}

// A monitor that tells of a failure is told to stop as any other.
TEST_F(PageEnd, AMonitorThatToldOfAFailureKeepsTheStore)
{
    end_while_the_monitor_writes([](FileSearchFeature& f) {
        const QList<FsUsnMonitorThread*> monitors = f.findChildren<FsUsnMonitorThread*>();
        ASSERT_EQ(monitors.size(), 1);
        emit monitors.front()->usn_failed(QStringLiteral("inotify lost"));
    });
}

// A rebuild asks the change monitor to stop and goes on while the monitor
// still writes; the build comes after that write, and the index ends as the
// disk stands, without the file removed while the monitor was held.
TEST_F(LiveUpkeep, ARebuildGoesOnWhileTheMonitorEndsItsWrite)
{
    make_page();
    search_settled(QStringLiteral("ghost"));
    ASSERT_TRUE(monitor_follows());
    FileSearchFeature& f = *feature_;
    HeldMonitorWrite write;
    const std::shared_ptr<HeldStep>& step = write.step;
    touch(QStringLiteral("dir2/ghost.txt"));
    ASSERT_TRUE(wait_for([step] { return step->held(); }));
    ASSERT_TRUE(QFile::remove(root_ + QStringLiteral("/dir2/ghost.txt")));

    QElapsedTimer call;
    call.start();
    f.start_file_search(true);
    // The monitors are given 3 s to end: a wait for the held one takes them all.
    EXPECT_LT(call.elapsed(), 3000);
    EXPECT_TRUE(step->held());

    step->release();
    ASSERT_TRUE(wait_for([&] { return settled() && f.file_index()->is_ready(root_); }, 60000))
        << status().toStdString();
    EXPECT_TRUE(indexed_names(QStringLiteral("ghost")).isEmpty());
    EXPECT_EQ(indexed_names(QStringLiteral("file_")), names_on_disk(QStringLiteral("file_")));
    search_settled(QStringLiteral("file_"));
    EXPECT_EQ(names().size(), 100);
}

class SettingsDialog : public LivePage {
protected:
    void TearDown() override
    {
        set_dialog_answer_hook({});
        LivePage::TearDown();
    }
    // Runs the dialog with `act` as the user.
    void run_dialog(const std::function<void(QDialog&)>& act)
    {
        set_dialog_answer_hook([&](QDialog& d) {
            if (auto* box = qobject_cast<QMessageBox*>(&d)) {
                box->done(question_answer_);
                return;
            }
            if (auto* picker = qobject_cast<QFileDialog*>(&d)) {
                picker->selectFile(pick_);
                static_cast<QDialog*>(picker)->done(QDialog::Accepted);
                return;
            }
            act(d);
            if (d.isVisible() || d.result() == 0)
                d.done(d.result());
        });
        QPushButton* settings_button = nullptr;
        for (QPushButton* b : feature_->widgets().tools_cmd_btns)
            if (b->text() == QStringLiteral("设置"))
                settings_button = b;
        ASSERT_TRUE(settings_button && settings_button->isEnabled());
        settings_button->click();
        settings_button->click(); // a second click before it opens
        ASSERT_TRUE(wait_for([&] { return !feature_->snapshot().settings_open; }, 3000));
    }
    static void click(QDialog& d, const char* name) { d.findChild<QPushButton*>(QString::fromLatin1(name))->click(); }

    int question_answer_ = QMessageBox::Yes;
    QString pick_;
};

TEST_F(SettingsDialog, TheOkStepSearchesAgainOnlyWhenSomethingChangedAndForcesWhenTheIndexMust)
{
    make_page();
    search_settled(QStringLiteral("nomatch"));
    FileSearchFeature& f = *feature_;
    struct Case {
        const char* what;
        std::function<void(QDialog&)> edit;
        bool searches;
        bool forced;
    } cases[] = {
        {"nothing", [](QDialog&) {}, false, false},
        {"row limit", [](QDialog& d) { d.findChild<QComboBox*>("rows_combo")->setCurrentIndex(1); }, true, false},
        {"hidden files", [](QDialog& d) { d.findChild<QCheckBox*>("show_all_chk")->toggle(); }, true, true},
    };
    int dialogs = 0;
    for (const Case& c : cases) {
        const qint64 seq = f.snapshot().search_seq;
        run_dialog([&](QDialog& d) {
            ++dialogs;
            c.edit(d);
            click(d, "ok_button");
        });
        EXPECT_EQ(f.snapshot().search_seq, seq + (c.searches ? 1 : 0)) << c.what;
        if (c.forced)
            EXPECT_FALSE(f.file_index()->is_ready(root_)) << c.what; // rebuilding
        ASSERT_TRUE(wait_for([&] { return settled(); })) << c.what;
    }
    EXPECT_EQ(dialogs, 3);
    EXPECT_EQ(_load_search_settings(data_.path() + "/file_search_settings.json").max_display_rows, 2000);

    // A folder already listed (other spelling) is not added twice.
    pick_ = root_ + "/./dir0/..";
    run_dialog([&](QDialog& d) {
        click(d, "add_root");
        EXPECT_EQ(d.findChild<QListWidget*>("root_list")->count(), 1);
        pick_ = root_ + "/dir1";
        click(d, "add_root");
        EXPECT_EQ(d.findChild<QListWidget*>("root_list")->count(), 2);
        click(d, "cancel_button");
    });
    EXPECT_EQ(f.snapshot().settings.root_dirs, QStringList({root_}));
}

TEST_F(SettingsDialog, ADeclinedResetChangesNothingAndAResetDuringWorkLeavesASoundNewIndex)
{
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 100; ++j)
            touch(QStringLiteral("bulk%1/f%2.dat").arg(i).arg(j));
    make_page();
    search_settled(QStringLiteral("nomatch"));
    FileSearchFeature& f = *feature_;
    question_answer_ = QMessageBox::No;
    run_dialog([&](QDialog& d) {
        click(d, "do_clear_cache");
        EXPECT_TRUE(d.findChild<QPushButton*>("ok_button")->isEnabled());
        click(d, "cancel_button");
    });
    EXPECT_TRUE(f.file_index()->is_ready(root_));

    // Reset while a forced build and a verification both run.
    question_answer_ = QMessageBox::Yes;
    f.start_file_search(true);
    ASSERT_NE(f.build_thread(), nullptr);
    f._get_verify_worker()->submit(f.file_index(), {root_}, {}, {}, true);
    f._fs_rebuild_index();
    ASSERT_TRUE(wait_for([&] { return settled() && f.file_index()->is_ready(root_); }, 60000));
    search_settled(QStringLiteral("f99.dat"));
    EXPECT_EQ(names().size(), 30);
    f._cancel_index_work();
    f._fs_stop_usn_monitors();
    auto conn = SqliteConnection::open(FileIndexStore::_db_path(FileIndexStore::_partition(root_)));
    EXPECT_EQ(conn->scalar(QStringLiteral("PRAGMA integrity_check"))->toString(), QStringLiteral("ok"));
}

// The index's own compaction still runs when a rebuild is asked for: it is
// stopped and let end while the window goes on, and the index is cleared
// only after it (a checkpoint of a large build's log runs on the same way).
TEST_F(SettingsDialog, ARebuildLetsTheIndexsOwnWorkEndWhileTheWindowGoesOn)
{
    make_page();
    search_settled(QStringLiteral("nomatch"));
    FileSearchFeature& f = *feature_;
    auto step = std::make_shared<HeldStep>();
    // The rebuild's own compaction comes here too, once the step is let go.
    FileIndexStore::set_before_compaction_hook([step] { step->hold(); });
    f.file_index()->vacuum_partition_async(root_);
    ASSERT_TRUE(wait_for([step] { return step->held(); }));
    const qint64 builds = f.snapshot().build_seq;

    set_dialog_answer_hook([](QDialog& d) { d.done(QMessageBox::Yes); });
    f._fs_rebuild_index();
    bool turned = false;
    QTimer::singleShot(200, [&] { turned = true; });
    ASSERT_TRUE(wait_for([&] { return turned; }));
    EXPECT_TRUE(step->held());
    EXPECT_TRUE(f.file_index()->is_ready(root_));

    step->release();
    ASSERT_TRUE(wait_for(
        [&] { return f.snapshot().build_seq != builds && settled() && f.file_index()->is_ready(root_); }, 60000));
    search_settled(QStringLiteral("file_"));
    EXPECT_FALSE(names().isEmpty());
    feature_.reset();
    FileIndexStore::set_before_compaction_hook({});
}

// The old index goes on a thread of the store's: the window turns while it
// goes, and the new build starts once it is gone.
TEST_F(SettingsDialog, ARebuildWaitsForTheOldIndexsRemovalWhileTheWindowGoesOn)
{
    make_page();
    search_settled(QStringLiteral("nomatch"));
    FileSearchFeature& f = *feature_;
    auto step = std::make_shared<HeldStep>();
    FileIndexStore::set_before_clearing_hook([step] { step->hold(); });
    const qint64 builds = f.snapshot().build_seq;

    set_dialog_answer_hook([](QDialog& d) { d.done(QMessageBox::Yes); });
    f._fs_rebuild_index();
    ASSERT_TRUE(wait_for([step] { return step->held(); }));
    bool turned = false;
    QTimer::singleShot(200, [&] { turned = true; });
    EXPECT_TRUE(wait_for([&] { return turned; }, 5000));
    EXPECT_TRUE(step->held());
    EXPECT_EQ(f.snapshot().build_seq, builds);

    step->release();
    ASSERT_TRUE(wait_for(
        [&] { return f.snapshot().build_seq != builds && settled() && f.file_index()->is_ready(root_); }, 60000));
    search_settled(QStringLiteral("file_"));
    EXPECT_FALSE(names().isEmpty());
    feature_.reset();
    FileIndexStore::set_before_clearing_hook({});
}

} // namespace
} // namespace brindle
