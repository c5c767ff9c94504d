#include "Calendar/core/atomic_file.h"
#include "Calendar/core/deferred_writes.h"
#include "Calendar/core/exit_deadline.h"
#include "Calendar/core/qt_helpers/crash_log_reader.h"
#include "Calendar/core/queued_writes_at_exit.h"
#include "support/hand_clock_deadline.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace brindle;
using brindle::test::crash_log_text;
using brindle::test::HandClockDeadline;
using brindle::test::read_bytes;
using brindle::test::TempDataDir;
using brindle::test::write_bytes;

namespace {

// Set on the threads that write for themselves (the test's own, a direct
// writer): the held disk lets them through.
thread_local bool t_writes_directly = false;

// Holds every write of the line at its first step until released, as a disk that takes
// its time would; how the writes ended is collected.
struct HeldDisk {
    std::atomic<bool> held{true};
    std::atomic<int> writes_started{0};
    std::atomic<int> fail_with{0};
    std::mutex lock;
    std::vector<int> endings; // 0 written, else the error number
    std::vector<Qt::HANDLE> ending_threads;

    HeldDisk()
    {
        t_writes_directly = true;
        _set_atomic_write_fault([this](AtomicWriteStep step) {
            // Only the line's own writes meet the slow disk.
            if (step != AtomicWriteStep::create || t_writes_directly)
                return 0;
            ++writes_started;
            while (held)
                QThread::msleep(1);
            return fail_with.load();
        });
    }
    ~HeldDisk()
    {
        held = false;
        EXPECT_TRUE(wait_for_all_queued_writes(10000));
        _set_atomic_write_fault({});
    }

    WritesLater::Ended ended()
    {
        return [this](std::exception_ptr error) {
            int number = 0;
            try {
                if (error)
                    std::rethrow_exception(error);
            } catch (const FileWriteError& e) {
                number = e.error_number();
            } catch (...) {
                number = -1;
            }
            std::lock_guard guard(lock);
            endings.push_back(number);
            ending_threads.push_back(QThread::currentThreadId());
        };
    }
    std::vector<int> ended_so_far()
    {
        std::lock_guard guard(lock);
        return endings;
    }
};

// The file as it is now, not waiting for its writes in line.
QByteArray bytes_now(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool wait_until(const std::function<bool()>& done)
{
    for (int i = 0; i < 10000 && !done(); ++i)
        QThread::msleep(1);
    return done();
}

TEST(DeferredWrites, TheAskerGoesOnWhileTheDiskHoldsAndTheLastBytesLand)
{
    TempDataDir dir;
    const QString path = dir.file(QStringLiteral("config.json"));
    write_bytes(path, "old");
    HeldDisk disk;
    {
        WritesLater later(disk.ended());
        write_file_atomic(path, "first");
        ASSERT_TRUE(wait_until([&] { return disk.writes_started == 1; }));
        // Two more while the first is held: they wait as one write.
        write_file_atomic(path, "second");
        write_file_atomic(path, "third");
        EXPECT_EQ(later.handed(), 3);
    }
    EXPECT_EQ(bytes_now(path), "old");
    EXPECT_TRUE(disk.ended_so_far().empty());
    disk.held = false;
    ASSERT_TRUE(wait_for_all_queued_writes(10000));
    EXPECT_EQ(read_bytes(path), "third");
    EXPECT_EQ(disk.writes_started, 2);
    EXPECT_EQ(disk.ended_so_far(), (std::vector<int>{0, 0, 0}));
    for (const Qt::HANDLE thread : disk.ending_threads)
        EXPECT_NE(thread, QThread::currentThreadId());
}

TEST(DeferredWrites, AWriteOutsideTheLineWaitsForTheFilesWritesInLine)
{
    TempDataDir dir;
    const QString path = dir.file(QStringLiteral("config.json"));
    const QString other = dir.file(QStringLiteral("other.json"));
    HeldDisk disk;
    {
        WritesLater later(disk.ended());
        write_file_atomic(path, "queued");
    }
    ASSERT_TRUE(wait_until([&] { return disk.writes_started == 1; }));
    std::atomic<bool> direct_done{false};
    // A direct write of the same file waits for it; one of another file
    // does not.
    write_file_atomic(other, "free");
    EXPECT_EQ(bytes_now(other), "free");
    QThread* direct = QThread::create([&] {
        t_writes_directly = true;
        write_file_atomic(path, "direct");
        direct_done = true;
    });
    direct->start();
    QThread::msleep(50);
    EXPECT_FALSE(direct_done); // it waits behind the held write
    disk.held = false;
    ASSERT_TRUE(direct->wait(10000));
    delete direct;
    EXPECT_EQ(read_bytes(path), "direct");
    // The held write's listener hears on the telling thread, after its turn.
    ASSERT_TRUE(wait_for_all_queued_writes(10000));
    EXPECT_EQ(disk.ended_so_far(), std::vector<int>{0});
}

TEST(DeferredWrites, AFailedWriteIsHeardWithItsCauseAndLeavesTheFileAsItWas)
{
    TempDataDir dir;
    const QString path = dir.file(QStringLiteral("config.json"));
    write_bytes(path, "kept");
    HeldDisk disk;
    disk.fail_with = ENOSPC;
    std::atomic<int> failed_hook{0};
    {
        WritesLater later(disk.ended());
        later.hand(path, "lost", 0644, [&](const std::exception_ptr&) { ++failed_hook; });
    }
    disk.held = false;
    ASSERT_TRUE(wait_for_all_queued_writes(10000));
    EXPECT_EQ(disk.ended_so_far(), std::vector<int>{ENOSPC});
    EXPECT_EQ(failed_hook, 1);
    EXPECT_EQ(read_bytes(path), "kept");
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.tmp.*")}, QDir::Files).isEmpty());
}

// A direct write already under way when a setting of its file changes is
// never renamed over the change.
TEST(DeferredWrites, AHandOffAskedAfterADirectWriteLandsAfterIt)
{
    TempDataDir dir;
    const QString path = dir.file(QStringLiteral("config.json"));
    // The direct write is held at its rename; the line's write records
    // whether the direct one was still held there when it began.
    std::atomic<bool> direct_at_rename{false};
    std::atomic<bool> release_direct{false};
    std::atomic<bool> line_began_under_direct{false};
    thread_local bool t_direct = false;
    _set_atomic_write_fault([&](AtomicWriteStep step) {
        if (t_direct && step == AtomicWriteStep::rename) {
            direct_at_rename = true;
            while (!release_direct)
                QThread::msleep(1);
        } else if (!t_direct && step == AtomicWriteStep::create) {
            line_began_under_direct = !release_direct;
        }
        return 0;
    });
    // A cloud restore writing the file on its worker...
    std::thread restore([&] {
        t_direct = true;
        write_file_atomic(path, "restored");
    });
    ASSERT_TRUE(wait_until([&] { return direct_at_rename.load(); }));
    // ...while the user changes a setting of it.
    std::atomic<int> heard{0};
    {
        WritesLater later([&](std::exception_ptr) { ++heard; });
        write_file_atomic(path, "changed");
    }
    // Time for a write that would not wait to land.
    for (int i = 0; i < 200 && heard == 0; ++i)
        QThread::msleep(1);
    release_direct = true;
    restore.join();
    ASSERT_TRUE(wait_for_all_queued_writes(10000));
    _set_atomic_write_fault({});
    EXPECT_FALSE(line_began_under_direct);
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(read_bytes(path), "changed");
}

// The writes handed over and their listeners, each labelled with its bytes.
struct HeardWrites {
    std::mutex lock;
    QStringList heard;

    void hand(const QString& path, const QByteArray& bytes)
    {
        WritesLater later([this, bytes](std::exception_ptr) {
            std::lock_guard guard(lock);
            heard << QString::fromUtf8(bytes);
        });
        write_file_atomic(path, bytes);
    }
    QStringList so_far()
    {
        std::lock_guard guard(lock);
        return heard;
    }
};

// Each file's writes land in the order asked, whoever asked: a write handed
// over after a direct one waiting in line is its own write, after the direct
// one. A newer handed-over write takes the older one's place (a2 lands
// before b1), and the listeners hear in the order the writes ended.
TEST(DeferredWrites, EachFileKeepsTheOrderAskedAndANewerWriteTakesTheOlderOnesPlace)
{
    TempDataDir dir;
    const QString a = dir.file(QStringLiteral("a.json"));
    const QString b = dir.file(QStringLiteral("b.json"));
    const QString c = dir.file(QStringLiteral("c.json"));
    HeldDisk disk;
    HeardWrites writes;
    writes.hand(c, "c1");
    ASSERT_TRUE(wait_until([&] { return disk.writes_started == 1; }));
    writes.hand(a, "a1");
    writes.hand(b, "b1");
    writes.hand(a, "a2");
    EXPECT_EQ(files_in_line(), (QStringList{"c.json", "a.json", "b.json"}));
    std::thread direct([&] {
        t_writes_directly = true;
        write_file_atomic(a, "direct");
    });
    ASSERT_TRUE(wait_until([&] { return files_in_line().size() == 4; }));
    writes.hand(a, "a3");
    EXPECT_EQ(files_in_line(), (QStringList{"c.json", "a.json", "b.json", "a.json", "a.json"}));
    disk.held = false;
    direct.join();
    ASSERT_TRUE(wait_for_all_queued_writes(10000));
    EXPECT_EQ(writes.so_far(), (QStringList{"c1", "a1", "a2", "b1", "a3"}));
    EXPECT_EQ(read_bytes(a), "a3");
    EXPECT_EQ(read_bytes(b), "b1");
}

// Two askers whose writes were merged each hear the failure, whatever the
// other's listeners do.
TEST(DeferredWrites, EveryListenerOfAMergedWriteHearsItsEndWhenAnotherThrows)
{
    TempDataDir dir;
    const QString path = dir.file(QStringLiteral("config.json"));
    HeldDisk disk;
    disk.fail_with = ENOSPC;
    HeardWrites holder;
    holder.hand(dir.file(QStringLiteral("other.json")), "held"); // holds the line
    ASSERT_TRUE(wait_until([&] { return disk.writes_started == 1; }));
    std::atomic<int> failed_heard{0};
    {
        WritesLater later([](std::exception_ptr) { throw std::runtime_error("a listener's own fault"); });
        later.hand(path, "first", 0644, [](const std::exception_ptr&) { throw std::logic_error("a hook's fault"); });
    }
    {
        WritesLater later(disk.ended());
        later.hand(path, "second", 0644, [&](const std::exception_ptr&) { ++failed_heard; });
    }
    disk.held = false;
    ASSERT_TRUE(wait_for_all_queued_writes(10000));
    EXPECT_EQ(failed_heard, 1);
    EXPECT_EQ(disk.ended_so_far(), std::vector<int>{ENOSPC});
    const QString log = crash_log_text();
    EXPECT_TRUE(log.contains(QStringLiteral("a listener's own fault"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("a hook's fault"))) << log.toStdString();
}

// A listener may read and write files, its own included: the line goes on
// without it and the reader waits for the file's newer write in line.
TEST(DeferredWrites, AListenerReadsAndWritesFilesWithoutStoppingTheLine)
{
    TempDataDir dir;
    const QString path = dir.file(QStringLiteral("config.json"));
    const QString other = dir.file(QStringLiteral("other.json"));
    HeldDisk disk;
    std::mutex lock;
    QByteArray read_in_listener;
    {
        WritesLater later([&](std::exception_ptr) {
            bool ok = false;
            const QByteArray bytes = read_file_bytes(path, &ok, 1024);
            write_file_atomic(other, "from the listener");
            std::lock_guard guard(lock);
            if (read_in_listener.isEmpty())
                read_in_listener = bytes;
        });
        write_file_atomic(path, "first");
        ASSERT_TRUE(wait_until([&] { return disk.writes_started == 1; }));
        write_file_atomic(path, "second"); // waits in line while the first is held
    }
    disk.held = false;
    ASSERT_TRUE(wait_for_all_queued_writes(10000));
    std::lock_guard guard(lock);
    EXPECT_EQ(read_in_listener, "second");
    EXPECT_EQ(read_bytes(other), "from the listener");
}

// A setting being written when the close's deadline comes is finished before
// the process ends; the end waits for the line only within the deadline and
// names in crash.log the files it could not finish.
TEST(DeferredWritesAtExit, TheDeadlineLetsAWriteFinishAndTheEndNamesWhatIsLeft)
{
    TempDataDir dir;
    const QString path = dir.file(QStringLiteral("config.json"));
    HandClockDeadline clock;
    HeldDisk disk;
    {
        WritesLater later(disk.ended());
        write_file_atomic(path, "changed");
    }
    ASSERT_TRUE(wait_until([&] { return disk.writes_started == 1; }));
    arm_exit_deadline(1850);
    clock.now_ms_ += 1800;
    EXPECT_FALSE(wait_for_queued_writes_at_exit(1500)); // 50 ms left: no time to wait
    EXPECT_TRUE(crash_log_text().contains(QStringLiteral("not finished: config.json")))
        << crash_log_text().toStdString();
    clock.now_ms_ += 100;
    bool ended_while_writing = true;
    std::thread watcher([&] { ended_while_writing = _poll_exit_deadline(); });
    watcher.join();
    EXPECT_FALSE(ended_while_writing);
    EXPECT_TRUE(clock.ends_.empty());
    disk.held = false;
    ASSERT_TRUE(wait_for_all_queued_writes(10000));
    EXPECT_EQ(read_bytes(path), "changed");
    EXPECT_TRUE(_poll_exit_deadline());
    EXPECT_EQ(clock.ends_, std::vector<int>{0});
    _disarm_exit_deadline();
    EXPECT_TRUE(wait_for_queued_writes_at_exit(1500)); // an empty line: nothing to wait for
}

// A write waiting for its turn holds the end as a write being written does:
// the deadline that passed while a direct write of the file ran cannot end
// the process in the moment between that write's end and the next one's
// start, nor while the next one waits.
TEST(DeferredWritesAtExit, AWriteWaitingInLineHoldsTheEndUntilItLands)
{
    TempDataDir dir;
    const QString path = dir.file(QStringLiteral("config.json"));
    HandClockDeadline clock;
    std::atomic<bool> direct_started{false};
    std::atomic<bool> release_direct{false};
    thread_local bool t_direct = false;
    _set_atomic_write_fault([&](AtomicWriteStep step) {
        if (t_direct && step == AtomicWriteStep::create) {
            direct_started = true;
            while (!release_direct)
                QThread::msleep(1);
        }
        return 0;
    });
    // The close's own save of the file, on a slow disk...
    std::thread close_save([&] {
        t_direct = true;
        write_file_atomic(path, "close");
    });
    ASSERT_TRUE(wait_until([&] { return direct_started.load(); }));
    // ...and a setting handed over meanwhile, waiting behind it.
    {
        WritesLater later([](std::exception_ptr) {});
        write_file_atomic(path, "setting");
    }
    arm_exit_deadline(420);
    clock.now_ms_ += 1000;
    bool ended_with_writes_in_line = true;
    std::thread watcher([&] { ended_with_writes_in_line = _poll_exit_deadline(); });
    watcher.join();
    EXPECT_FALSE(ended_with_writes_in_line);
    EXPECT_TRUE(clock.ends_.empty());
    release_direct = true;
    close_save.join();
    ASSERT_TRUE(wait_for_all_queued_writes(10000));
    _set_atomic_write_fault({});
    EXPECT_EQ(read_bytes(path), "setting");
    EXPECT_TRUE(_poll_exit_deadline());
    EXPECT_EQ(clock.ends_, std::vector<int>{0});
}

} // namespace
