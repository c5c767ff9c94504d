#include "search/dir_walker.h"
#include "search/index_test_support.h"
#include "search/walk_feed.h"
#include "search/walk_row_batches.h"

#include <QTest>
#include <mutex>
#include <sched.h>
#include <vector>
#include <stdexcept>

using namespace brindle;
using brindle::test::IndexFixture;

namespace {

constexpr int kWorkers = 4;

QString entry_text(const WalkEntry& e)
{
    return QStringLiteral("%1|%2|%3|%4").arg(e.dir, e.name).arg(e.size).arg(e.is_dir ? 'd' : 'f');
}

QStringList single_walk(const QString& root)
{
    const PathFilter filter;
    DirWalker walk(root, filter, nullptr);
    QStringList out;
    while (const std::optional<WalkEntry> e = walk.next())
        out.append(entry_text(*e));
    return out;
}

// Everything a feed gives, in its order; fails the test on an empty chunk.
std::vector<WalkEntry> drain(WalkFeed& feed)
{
    std::vector<WalkEntry> all;
    std::vector<WalkEntry> chunk;
    while (feed.next_chunk(chunk)) {
        EXPECT_FALSE(chunk.empty());
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    return all;
}

QStringList texts(const std::vector<WalkEntry>& entries)
{
    QStringList out;
    for (const WalkEntry& e : entries)
        out.append(entry_text(e));
    return out;
}

// Counts the folders workers start and runs a test's action on one of them.
struct Probe {
    std::mutex m;
    QStringList seen;
    std::function<void(const QString&, int)> action;

    WalkFeed::FolderProbe fn()
    {
        return [this](const QString& folder) {
            int n;
            {
                std::lock_guard l(m);
                seen.append(folder);
                n = int(seen.size());
            }
            if (action)
                action(folder, n);
        };
    }
    int count()
    {
        std::lock_guard l(m);
        return int(seen.size());
    }
};

} // namespace

TEST_F(IndexFixture, ThreadedWalkGivesEachFolderWholeAndInByteOrder)
{
    // Large folders are listed side by side, each over several chunks.
    for (int b = 0; b < 4; ++b)
        for (int i = 0; i < int(WalkFeed::CHUNK) + 700; ++i)
            write_file(QStringLiteral("big%1/f%2").arg(b).arg(i), QByteArray(i % 7, 'x'));
    for (int d = 0; d < 60; ++d)
        for (const char* f : {"b.txt", "A.txt", "sub/z", "sub/y", ".hid/in"})
            write_file(QStringLiteral("d%1/%2").arg(d).arg(QString::fromUtf8(f)), "12");
    make_dir(QStringLiteral("empty"));
    ASSERT_TRUE(QFile::link(tree_path(QStringLiteral("d1")), tree_path(QStringLiteral("link"))));
    const PathFilter filter;
    WalkFeed feed(tree_path(), filter, nullptr, kWorkers);
    const std::vector<WalkEntry> got = drain(feed);

    QStringList expected = single_walk(tree_path());
    QStringList sorted_got = texts(got);
    expected.sort();
    sorted_got.sort();
    EXPECT_EQ(sorted_got, expected);
    // Each folder's entries come in one run, in byte order of their names.
    QSet<QString> finished;
    for (std::size_t i = 0; i < got.size(); ++i) {
        const bool continues = i > 0 && got[i - 1].dir == got[i].dir;
        if (continues)
            EXPECT_LT(QFile::encodeName(got[i - 1].name), QFile::encodeName(got[i].name)) << got[i].dir.toStdString();
        else
            EXPECT_FALSE(finished.contains(got[i].dir)) << "split folder " << got[i].dir.toStdString();
        finished.insert(got[i].dir);
    }
}

TEST_F(IndexFixture, ThreadedWalkStopsOnCancelAndOnAWorkersError)
{
    for (int d = 0; d < 100; ++d)
        for (int f = 0; f < 20; ++f)
            write_file(QStringLiteral("d%1/f%2").arg(d).arg(f));
    const PathFilter filter;
    {
        // Cancelled while the tenth folder is listed: no folder is started after it but those already taken.
        std::atomic<bool> cancelled{false};
        Probe probe;
        probe.action = [&](const QString&, int n) {
            if (n == 10)
                cancelled = true;
        };
        WalkFeed feed(tree_path(), filter, &cancelled, kWorkers, probe.fn());
        const std::vector<WalkEntry> got = drain(feed);
        EXPECT_TRUE(cancelled.load());
        EXPECT_LE(probe.count(), 10 + kWorkers - 1);
        EXPECT_LT(got.size(), std::size_t(100 * 21));
    }
    {
        // One worker fails on one folder: the consumer gets its error, not a short walk.
        Probe probe;
        const QString bad = tree_path(QStringLiteral("d42"));
        probe.action = [&](const QString& folder, int) {
            if (folder == bad)
                throw std::runtime_error("listing failed");
        };
        WalkFeed feed(tree_path(), filter, nullptr, kWorkers, probe.fn());
        std::vector<WalkEntry> chunk;
        EXPECT_THROW(
            {
                while (feed.next_chunk(chunk)) { }
            },
            std::runtime_error);
    }
}

TEST_F(IndexFixture, ThreadedWalkPassesOverAFolderThatVanishes)
{
    for (const char* f : {"keep/a", "keep/b", "gone/x", "gone/deep/y", "z"})
        write_file(QString::fromUtf8(f));
    const QString gone = tree_path(QStringLiteral("gone"));
    Probe probe;
    probe.action = [&](const QString& folder, int) {
        if (folder == gone)
            QDir(gone).removeRecursively();
    };
    const PathFilter filter;
    WalkFeed feed(tree_path(), filter, nullptr, kWorkers, probe.fn());
    QStringList got = texts(drain(feed));
    got.sort();
    // Its own row was listed before it went; nothing below it is given.
    QStringList expected = single_walk(tree_path());
    expected.append(QStringLiteral("%1|gone|0|d").arg(tree_path()));
    expected.sort();
    EXPECT_EQ(got, expected);
}

TEST_F(IndexFixture, ThreadedWalkWaitsForASlowConsumer)
{
    constexpr int kFolders = 200;
    for (int d = 0; d < kFolders; ++d)
        write_file(QStringLiteral("d%1/f").arg(d));
    Probe probe;
    const PathFilter filter;
    WalkFeed feed(tree_path(), filter, nullptr, kWorkers, probe.fn());
    // Nothing is read: every worker comes to wait for room once a few chunks
    // wait, and none has listed more folders than those chunks hold.
    const int bound = int(WalkFeed::MAX_WAITING) + kWorkers + 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return feed.workers_held() == kWorkers; }, 30000));
    EXPECT_LE(probe.count(), bound);
    EXPECT_EQ(drain(feed).size(), std::size_t(2 * kFolders));
    EXPECT_EQ(probe.count(), kFolders + 1);
}

TEST_F(IndexFixture, WalkRowBatchesAreFullAndKeepEachFolderTogether)
{
    for (int d = 0; d < 30; ++d)
        for (const char* f : {"a", "b", "skip-c", "d"})
            write_file(QStringLiteral("d%1/%2").arg(d).arg(QString::fromUtf8(f)), "123");
    const PathFilter filter;
    auto accept = [](const WalkEntry& e) { return !e.name.startsWith(QLatin1String("skip")); };
    WalkRowBatches batches(tree_path(), filter, nullptr, 7, accept);
    WalkRowBatches::Batch batch;
    std::vector<FileResultRow> all;
    std::vector<std::size_t> sizes;
    while (batches.next(batch)) {
        sizes.push_back(batch.rows.size());
        all.insert(all.end(), batch.rows.begin(), batch.rows.end());
    }
    // 30 folders and 90 of their files: seventeen full batches and one row.
    std::vector<std::size_t> expected_sizes(17, 7);
    expected_sizes.push_back(1);
    EXPECT_EQ(sizes, expected_sizes);
    QStringList got;
    QSet<QString> finished;
    for (std::size_t i = 0; i < all.size(); ++i) {
        got.append(QStringLiteral("%1|%2|%3|%4")
                       .arg(all[i].dirname, all[i].name)
                       .arg(all[i].size)
                       .arg(all[i].is_dir ? 'd' : 'f'));
        if (i > 0 && all[i - 1].dirname == all[i].dirname)
            continue;
        EXPECT_FALSE(finished.contains(all[i].dirname)) << all[i].dirname.toStdString();
        finished.insert(all[i].dirname);
    }
    QStringList expected;
    for (const QString& line : single_walk(tree_path()))
        if (!line.contains(QLatin1String("|skip-")))
            expected.append(line);
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);
}

TEST_F(IndexFixture, WalkRowBatchesStopOnCancelAndPassOnErrors)
{
    for (int d = 0; d < 40; ++d)
        for (int f = 0; f < 25; ++f)
            write_file(QStringLiteral("d%1/f%2").arg(d).arg(f));
    const PathFilter filter;
    {
        std::atomic<bool> cancelled{false};
        std::atomic<int> seen{0};
        WalkRowBatches batches(tree_path(), filter, &cancelled, 10, [&](const WalkEntry&) {
            if (++seen == 100)
                cancelled = true;
            return true;
        });
        WalkRowBatches::Batch batch;
        std::size_t got = 0;
        while (batches.next(batch))
            got += batch.rows.size();
        EXPECT_LE(got, std::size_t(100));
    }
    {
        WalkRowBatches batches(tree_path(), filter, nullptr, 10, [](const WalkEntry& e) {
            if (e.name == QLatin1String("f17"))
                throw std::runtime_error("bad entry");
            return true;
        });
        WalkRowBatches::Batch batch;
        EXPECT_THROW(
            {
                while (batches.next(batch)) { }
            },
            std::runtime_error);
    }
}

// The writer and the rows thread keep a core busy each while the walk runs;
// with its readers the build leaves one core to the window wherever the
// machine has one to spare, and always has a reader.
TEST(WalkFeedWorkers, TheBuildLeavesTheWindowACore)
{
    cpu_set_t before;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before))
            cpus.push_back(cpu);
    for (const int cores : {1, 2, 3, 4, 5, 6, 8, 16}) {
        if (cores > int(cpus.size()))
            break;
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int i = 0; i < cores; ++i)
            CPU_SET(cpus[std::size_t(i)], &some);
        ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
        const int readers = WalkFeed::default_workers();
        EXPECT_GE(readers, 1) << cores << " cores";
        EXPECT_LE(readers, 4) << cores << " cores";
        if (cores >= 4)
            EXPECT_LE(readers + 2, cores - 1) << cores << " cores";
    }
    ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}
