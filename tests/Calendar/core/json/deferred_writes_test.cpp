#include "Calendar/core/atomic_file.h"
#include "Calendar/core/deferred_writes.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

using namespace brindle;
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

} // namespace
