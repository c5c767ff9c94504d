// Where a root's file system ends, for every walk and watch of the index: a
// btrfs subvolume inside a root is walked, a bind mount of an ancestor (a
// loop) is never entered, and each file is listed once for every path find
// lists it under, before and after mounts and unmounts.
#include "Calendar/core/live_threads.h"
#include "Calendar/search_support/path_policy.h"
#include "search/file_build_thread.h"
#include "search/file_system_ends.h"
#include "search/fs_usn_monitor_thread.h"
#include "search/index_test_support.h"
#include "search/root_build.h"
#include "search/index_verify_thread.h"
#include "search/scratch_mount.h"
#include "support/signal_counter.h"

#include <QThread>

#include <atomic>
#include <memory>

using namespace brindle;
using brindle::test::build_root;
using brindle::test::indexed_paths;
using brindle::test::IndexFixture;
using brindle::test::ScratchMount;
using brindle::test::until;

namespace {

// What find lists below `root`, sorted: the oracle of every walk here.
QStringList find_lists(const QString& root)
{
    QProcess p;
    p.start(QStringLiteral("find"), {root, QStringLiteral("-mindepth"), QStringLiteral("1")});
    p.waitForFinished(60000);
    QStringList out = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    out.sort();
    return out;
}

class FileSystemEndsIndex : public IndexFixture {
protected:
    // Each walk that looks at a built root again, as it runs after a change.
    std::vector<std::pair<const char*, std::function<void()>>> walks_after_the_build(const QString& root,
                                                                                     const QString& changed_folder)
    {
        return {
            {"verification",
             [this, root] {
                 IndexVerifyThread v(store_.get());
                 test::SignalCounter spy(&v, &IndexVerifyThread::verify_finished);
                 v.submit(store_.get(), {root}, {}, {}, true);
                 ASSERT_TRUE(spy.wait_for(1, 30000));
                 v.stop();
             }},
            {"monitor's walk of its roots",
             [this, root] {
                 FsUsnMonitorThread mon(
                     root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
                 mon._resync_roots();
             }},
            {"folder watcher's look at the changed folder",
             [this, root, changed_folder] { store_->refresh_dir(root, changed_folder); }},
        };
    }

    // The rows every walk leaves equal what find lists, a file made in
    // `changed_folder` after the build included.
    void expect_every_walk_lists_as_find(const QString& root, const QString& changed_folder)
    {
        build_root(*store_, root);
        EXPECT_EQ(indexed_paths(*store_, root), find_lists(root)) << "the build";
        int made = 0;
        for (const auto& [walk, run] : walks_after_the_build(root, changed_folder)) {
            SCOPED_TRACE(walk);
            // Past the kernel's tick (up to 10 ms on older kernels) of the
            // folder's last change: within it the folder would keep its time,
            // and the verification would not look into it.
            QThread::msleep(20);
            QFile f(changed_folder + QStringLiteral("/made_%1.txt").arg(++made));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            run();
            EXPECT_EQ(indexed_paths(*store_, root), find_lists(root));
        }
    }
};

TEST_F(FileSystemEndsIndex, ABtrfsSubvolumeInsideARootIsWalked)
{
    make_dir(QStringLiteral("disk"));
    const QString root = tree_path(QStringLiteral("disk"));
    const std::unique_ptr<ScratchMount> disk = ScratchMount::btrfs(root);
    if (!disk->mounted())
        GTEST_SKIP() << disk->refusal();
    ASSERT_TRUE(test::make_btrfs_subvolume(tree_path(QStringLiteral("disk/vol"))));
    write_file(QStringLiteral("disk/top.txt"));
    write_file(QStringLiteral("disk/vol/in_vol.txt"));
    write_file(QStringLiteral("disk/vol/deep/d.txt"));
    expect_every_walk_lists_as_find(root, tree_path(QStringLiteral("disk/vol")));
    EXPECT_TRUE(indexed_paths(*store_, root).contains(tree_path(QStringLiteral("disk/vol/deep/d.txt"))));
}

// find leaves the loop out, folder and all; so does every walk.
TEST_F(FileSystemEndsIndex, ABindOfAnAncestorIsNeverEntered)
{
    write_file(QStringLiteral("a/f1.txt"));
    write_file(QStringLiteral("a/sub/f2.txt"));
    write_file(QStringLiteral("b/f3.txt"));
    make_dir(QStringLiteral("a/anc"));
    const QString root = tree_path();
    const std::unique_ptr<ScratchMount> loop = ScratchMount::bind(root, tree_path(QStringLiteral("a/anc")));
    if (!loop->mounted())
        GTEST_SKIP() << loop->refusal();
    expect_every_walk_lists_as_find(root, tree_path(QStringLiteral("a")));
    EXPECT_FALSE(indexed_paths(*store_, root).contains(tree_path(QStringLiteral("a/anc"))));
}

// A bind of a sibling folder shows its files under both paths, as find
// lists them; a change made in either reaches both.
TEST_F(FileSystemEndsIndex, ABindPresentAtTheStartIsFollowedUnderBothPaths)
{
    write_file(QStringLiteral("b/f3.txt"));
    make_dir(QStringLiteral("sib"));
    const QString root = tree_path();
    const std::unique_ptr<ScratchMount> bind =
        ScratchMount::bind(tree_path(QStringLiteral("b")), tree_path(QStringLiteral("sib")));
    if (!bind->mounted())
        GTEST_SKIP() << bind->refusal();
    build_root(*store_, root);
    ASSERT_EQ(indexed_paths(*store_, root), find_lists(root));
    FsUsnMonitorThread mon(
        root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
    start_thread(&mon);
    ASSERT_TRUE(until([&] { return mon.watching(); }));
    for (const char* made : {"b/in_source.txt", "sib/in_bind.txt", "b/sub/deeper.txt"}) {
        SCOPED_TRACE(made);
        write_file(QString::fromLatin1(made));
        EXPECT_TRUE(until([&] { return indexed_paths(*store_, root) == find_lists(root); }, 20000))
            << indexed_paths(*store_, root).join(QLatin1Char(' ')).toStdString();
    }
    mon.cancel();
    mon.wait();
}

// Mounts made and taken while the monitor runs: after each, the rows are
// what find lists, and the folders stay watched under the paths left.
TEST_F(FileSystemEndsIndex, BindsMadeAndTakenWhileTheMonitorRunsKeepTheListAsFind)
{
    write_file(QStringLiteral("a/f1.txt"));
    write_file(QStringLiteral("b/f3.txt"));
    make_dir(QStringLiteral("a/anc"));
    make_dir(QStringLiteral("sib"));
    const QString root = tree_path();
    build_root(*store_, root);
    FsUsnMonitorThread mon(
        root, store_.get(), [root] { return QStringList{root}; }, {}, {}, true);
    std::atomic<int> bulks{0};
    QObject::connect(
        &mon, &FsUsnMonitorThread::usn_bulk, &mon, [&bulks] { ++bulks; }, Qt::DirectConnection);
    start_thread(&mon);
    ASSERT_TRUE(until([&] { return mon.watching(); }));
    // The monitor's walk after a mount change ends with usn_bulk.
    const auto after_walk = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(until([&] { return bulks.exchange(0) > 0; }, 20000)) << "the change of mounts was not followed";
        EXPECT_EQ(indexed_paths(*store_, root), find_lists(root));
    };
    const auto made_is_listed = [&](const char* made) {
        SCOPED_TRACE(made);
        write_file(QString::fromLatin1(made));
        EXPECT_TRUE(until([&] { return indexed_paths(*store_, root) == find_lists(root); }, 20000))
            << indexed_paths(*store_, root).join(QLatin1Char(' ')).toStdString();
    };
    {
        const std::unique_ptr<ScratchMount> loop = ScratchMount::bind(root, tree_path(QStringLiteral("a/anc")));
        if (!loop->mounted())
            GTEST_SKIP() << loop->refusal();
        after_walk("an ancestor bound inside the root");
        {
            const std::unique_ptr<ScratchMount> bind =
                ScratchMount::bind(tree_path(QStringLiteral("b")), tree_path(QStringLiteral("sib")));
            ASSERT_TRUE(bind->mounted()) << bind->refusal();
            after_walk("a sibling bound inside the root");
            made_is_listed("b/while_bound.txt");
            ASSERT_TRUE(bind->unmount());
            after_walk("the sibling's bind taken away");
        }
        made_is_listed("b/after_the_bind.txt");
        ASSERT_TRUE(loop->unmount());
        after_walk("the ancestor's bind taken away");
    }
    made_is_listed("a/anc/plain.txt");
    mon.cancel();
    mon.wait();
}

// The default roots are the drives, without a bind mount of a folder that
// another drive already holds.
TEST_F(FileSystemEndsIndex, TheDefaultRootsLeaveOutABindOfAFolderAnotherRootHolds)
{
    make_dir(QStringLiteral("src"));
    make_dir(QStringLiteral("bound"));
    const std::unique_ptr<ScratchMount> bind =
        ScratchMount::bind(tree_path(QStringLiteral("src")), tree_path(QStringLiteral("bound")));
    if (!bind->mounted())
        GTEST_SKIP() << bind->refusal();
    EXPECT_FALSE(PathPolicy(PathForm::Posix).drive_roots().contains(tree_path(QStringLiteral("bound"))));

    // A btrfs whose subvolumes are the drives ("/" and "/home") keeps both.
    const auto entry = [](const char* point, const char* id, const char* fs_root) {
        return MountEntry{QString::fromLatin1(point), QStringLiteral("ext4"), QStringLiteral("/dev/x"),
                          QString::fromLatin1(id), QString::fromLatin1(fs_root)};
    };
    const std::vector<MountEntry> table = {
        entry("/", "0:40", "/@"),
        entry("/home", "0:40", "/@home"),
        entry("/srv/www", "0:40", "/@home/www"),
        entry("/mnt/disk", "8:17", "/"),
        entry("/mnt/again", "8:17", "/"),
        entry("/media/part", "8:17", "/photos"),
        entry("/mnt/other", "8:33", "/sub"),
    };
    const PathPolicy policy(
        PathForm::Posix, [](const QString&) { return true; }, [table] { return table; });
    // Of two mounts of one whole disk, the first in the drive order stays.
    EXPECT_EQ(policy.drive_roots(),
              QStringList({QStringLiteral("/"), QStringLiteral("/home"), QStringLiteral("/mnt/again"),
                           QStringLiteral("/mnt/other")}));
}

MountEntry entry(const char* point, const char* type, const char* id, const char* fs_root)
{
    return MountEntry{QString::fromLatin1(point), QString::fromLatin1(type), QStringLiteral("src"),
                      QString::fromLatin1(id), QString::fromLatin1(fs_root)};
}

// One rule: an end is a mount point of another file system than the one
// holding its parent folder.
TEST(FileSystemEnds, AnEndIsAMountOfAnotherFileSystemThanItsParentFolders)
{
    const std::vector<MountEntry> table = {
        entry("/", "ext4", "254:0", "/"),
        entry("/proc", "proc", "0:24", "/"),
        entry("/data", "ext4", "8:1", "/"),
        entry("/home/u/share", "ext4", "254:0", "/srv/share"), // a bind of the same file system
        entry("/home/u/photos", "ext4", "8:1", "/photos"),     // a bind of another disk's folder
        entry("/data/back", "ext4", "254:0", "/home"),         // the first file system again, inside the disk
        entry("/data/over", "ext4", "8:1", "/"),
        entry("/data/over", "tmpfs", "0:50", "/"), // the last mount over a point is the one seen
    };
    QStringList ends = FileSystemEnds(table).points();
    ends.sort();
    EXPECT_EQ(ends,
              QStringList({QStringLiteral("/data"), QStringLiteral("/data/back"), QStringLiteral("/data/over"),
                           QStringLiteral("/home/u/photos"), QStringLiteral("/proc")}));
}

// A change monitor asks for the ends on every pass: they are worked out once
// for each table, and again as soon as it changes.
TEST(FileSystemEnds, AreWorkedOutOnceForEachTable)
{
    auto table = std::make_shared<std::vector<MountEntry>>(
        std::vector<MountEntry>{entry("/", "ext4", "254:0", "/"), entry("/proc", "proc", "0:24", "/")});
    PathPolicy::set_current(
        std::make_shared<PathPolicy>(PathForm::Posix, PathPolicy::DirExists{}, [table] { return *table; }));
    const FileSystemEnds first = FileSystemEnds::now();
    EXPECT_EQ(first.points(), QStringList{QStringLiteral("/proc")});
    EXPECT_TRUE(FileSystemEnds::now().points().isSharedWith(first.points()));
    table->push_back(entry("/media/stick", "vfat", "8:17", "/"));
    EXPECT_EQ(FileSystemEnds::now().points(), QStringList({QStringLiteral("/media/stick"), QStringLiteral("/proc")}));
    table->pop_back();
    EXPECT_EQ(FileSystemEnds::now().points(), QStringList{QStringLiteral("/proc")});
    PathPolicy::set_current(nullptr);
}

} // namespace
