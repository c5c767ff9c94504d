// Search roots inside one another on one file system: each file on disk is
// listed and counted once, whichever of the roots a query names, after the
// build, after live changes and with one of the roots left out.
#include "Calendar/core/live_threads.h"
#include "Calendar/search_support/search_constants.h"
#include "search/file_build_thread.h"
#include "search/file_filter_thread.h"
#include "search/filter_flag.h"
#include "search/fs_usn_monitor_thread.h"
#include "search/index_test_support.h"
#include "search/nested_roots.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QTest>
#include <mutex>

using namespace brindle;
using brindle::test::IndexFixture;

namespace {

struct NestedListing {
    QStringList paths; // sorted, one per row given
    qint64 total = -1;
    bool operator==(const NestedListing&) const = default;
};

void PrintTo(const NestedListing& l, std::ostream* os)
{
    *os << l.total << " [" << l.paths.join(QStringLiteral(", ")).toStdString() << "]";
}

class NestedRootsIndex : public IndexFixture {
protected:
    void SetUp() override
    {
        IndexFixture::SetUp();
        outer_ = tree_path();
        inner_ = tree_path(QStringLiteral("inner"));
        for (const char* rel : {"keep_a.txt", "sub/keep_b.txt", "sub/other.bin", "inner/keep_c.txt",
                                "inner/deep/keep_d.txt", "inner/deep/other.bin"})
            write_file(QString::fromLatin1(rel));
    }

    // What a query of `roots` lists and counts, as the page's filter worker gives it.
    NestedListing listed(const QStringList& roots, const QStringList& keywords, bool folders = false)
    {
        FileFilterThread worker(store_.get(), std::make_shared<FilterFlag>());
        std::mutex m;
        NestedListing out;
        bool done = false;
        QObject::connect(
            &worker, &FileFilterThread::batch_ready, &worker,
            [&](const FileResultBatch& rows, qint64) {
                std::lock_guard l(m);
                for (const FileResultRow& r : rows)
                    out.paths.append(r.full);
            },
            Qt::DirectConnection);
        QObject::connect(
            &worker, &FileFilterThread::job_done, &worker,
            [&](qint64 total, qint64, const QString&) {
                std::lock_guard l(m);
                out.total = total;
                done = true;
            },
            Qt::DirectConnection);
        worker.submit(store_.get(), roots, keywords, folders ? std::optional<int>(KIND_FOLDER) : std::nullopt, 1,
                      QStringLiteral("filter"));
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            {
                std::lock_guard l(m);
                if (done)
                    break;
            }
            QThread::msleep(5);
        }
        worker.stop();
        std::lock_guard l(m);
        out.paths.sort();
        return out;
    }

    // What the disk holds below `root` (as find lists it, the root left out)
    // whose name holds every keyword.
    static NestedListing on_disk(const QString& root, const QStringList& keywords, bool folders = false)
    {
        NestedListing out;
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = it.fileName();
            if ((!folders || it.fileInfo().isDir())
                && std::all_of(keywords.cbegin(), keywords.cend(), [&](const QString& k) { return name.contains(k); }))
                out.paths.append(path);
        }
        out.paths.sort();
        out.total = out.paths.size();
        return out;
    }

    void build(const QStringList& roots)
    {
        FileBuildThread build(store_.get(), roots, {}, {}, true, true);
        QObject::connect(
            &build, &FileBuildThread::root_finished, &build,
            [this](const QString& r, qint64 count) { store_->mark_ready_mem(r, true, count); }, Qt::DirectConnection);
        start_thread(&build);
        ASSERT_TRUE(build.wait(QDeadlineTimer(60000)));
    }

    QString outer_;
    QString inner_;
};

TEST(NestedRoots, APathIsHeldByEveryRootItLiesInOnItsFileSystemTheInnermostLast)
{
    const std::vector<MountEntry> table = {
        {QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/a")},
        {QStringLiteral("/m/disk"), QStringLiteral("xfs"), QStringLiteral("/dev/b")}};
    PathPolicy::set_current(std::make_shared<PathPolicy>(
        PathForm::Posix, [](const QString&) { return true; }, [table] { return table; }));
    const NestedRoots nested({QStringLiteral("/m/a/b"), QStringLiteral("/m"), QStringLiteral("/m/a"),
                              QStringLiteral("/m/disk/x"), QStringLiteral("/m/ab")});
    const struct {
        const char* path;
        std::vector<int> holding;
    } cases[] = {
        {"/m/a/b/f", {1, 2, 0}},
        {"/m/a/b", {1, 2}},
        {"/m/ab/f", {1, 4}},
        {"/m", {1}},
        // Another file system: the roots above its mount point hold nothing of it.
        {"/m/disk/x/f", {3}},
        {"/m/disk/y", {}},
        {"/other", {}},
    };
    for (const auto& c : cases) {
        const NestedRoots::Holding holding = nested.holding(QString::fromLatin1(c.path));
        EXPECT_EQ(std::vector<int>(holding.begin(), holding.end()), c.holding) << c.path;
    }
    // The mount points given decide, not the table: without /m/disk among
    // them its paths lie on /m's file system.
    const NestedRoots given({QStringLiteral("/m"), QStringLiteral("/m/disk/x")}, {QStringLiteral("/")});
    EXPECT_EQ(given.holding(QStringLiteral("/m/disk/y")), NestedRoots::Holding({0}));
    EXPECT_EQ(given.holding(QStringLiteral("/m/disk/x/f")), NestedRoots::Holding({0, 1}));
    // Only the outermost of the roots inside: what lies in /m/a/b lies in /m/a.
    EXPECT_EQ(nested.inside(1), QStringList({QStringLiteral("/m/a"), QStringLiteral("/m/ab")}));
    EXPECT_EQ(nested.inside(2), QStringList({QStringLiteral("/m/a/b")}));
    EXPECT_EQ(nested.inside(0), QStringList());
    PathPolicy::set_current(nullptr);
}

TEST_F(NestedRootsIndex, EachFileIsListedOnceAfterTheBuildLiveChangesAndWithARootLeftOut)
{
    build({outer_, inner_});
    const QStringList both{outer_, inner_};
    const QStringList keep{QStringLiteral("keep")};
    const auto check_all = [&](const std::string& when) {
        for (const QStringList& keywords : {QStringList(), keep}) {
            const std::string what = when + " keywords: " + keywords.join(QLatin1Char(' ')).toStdString();
            EXPECT_EQ(listed(both, keywords), on_disk(outer_, keywords)) << what;
            EXPECT_EQ(listed({inner_, outer_}, keywords), on_disk(outer_, keywords)) << what;
            // With one root left out the other still lists what it holds.
            EXPECT_EQ(listed({outer_}, keywords), on_disk(outer_, keywords)) << what;
            EXPECT_EQ(listed({inner_}, keywords), on_disk(inner_, keywords)) << what;
        }
        // Of one kind: the folders.
        EXPECT_EQ(listed(both, {}, true), on_disk(outer_, {}, true)) << when;
        EXPECT_EQ(listed({inner_}, {}, true), on_disk(inner_, {}, true)) << when;
    };
    check_all("after the build");

    FsUsnMonitorThread mon(
        outer_, store_.get(), [both] { return both; }, {}, {}, true);
    start_thread(&mon);
    ASSERT_TRUE(QTest::qWaitFor([&] { return mon.watching(); }, 15000));
    write_file(QStringLiteral("inner/deep/keep_new.txt"));
    write_file(QStringLiteral("inner/fresh/keep_made.txt"));
    ASSERT_TRUE(QFile::remove(tree_path(QStringLiteral("inner/keep_c.txt"))));
    write_file(QStringLiteral("sub/keep_e.txt"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return listed({outer_}, keep) == on_disk(outer_, keep) && listed({inner_}, keep) == on_disk(inner_, keep);
        },
        15000))
        << listed({outer_}, keep).paths.join(QLatin1Char(' ')).toStdString();
    mon.cancel();
    mon.wait();
    check_all("after live changes");

    // The user's own rename reaches both roots' rows.
    ASSERT_TRUE(QFile::rename(tree_path(QStringLiteral("inner/deep/keep_d.txt")),
                              tree_path(QStringLiteral("inner/deep/keep_renamed.txt"))));
    EXPECT_TRUE(store_->rename_path(tree_path(QStringLiteral("inner/deep/keep_d.txt")),
                                    tree_path(QStringLiteral("inner/deep/keep_renamed.txt"))));
    check_all("after a rename");
}

} // namespace
