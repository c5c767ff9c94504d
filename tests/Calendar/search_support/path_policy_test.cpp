#include "Calendar/core/data_paths.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/search_roots.h"
#include "Calendar/search_support/self_dirs_cache.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brindle;

namespace {

// Installs a policy for one test and puts the host's back afterwards.
struct PolicyScope {
    explicit PolicyScope(std::shared_ptr<const PathPolicy> p) { PathPolicy::set_current(std::move(p)); }
    ~PolicyScope() { PathPolicy::set_current(nullptr); }
};

std::shared_ptr<const PathPolicy> windows_with(const QStringList& folders)
{
    const QSet<QString> set(folders.begin(), folders.end());
    return std::make_shared<PathPolicy>(PathForm::Windows, [set](const QString& p) { return set.contains(p); });
}

} // namespace

TEST(PathPolicyWindows, SearchRootsFollowDriveRules)
{
    PolicyScope scope(windows_with(
        {QStringLiteral("C:\\"), QStringLiteral("D:\\"), QStringLiteral("C:\\Users"), QStringLiteral("D:\\a\\b")}));
    const struct {
        const char* token;
        const char* root; // nullptr: a keyword
    } cases[] = {
        {"C:", "C:\\"},
        {"c:", "C:\\"},
        {"C:/", "C:\\"},
        {"C:\\\\", "C:\\"},
        {"Q:", nullptr},
        {"", nullptr},
        {"   ", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {"C:dir", nullptr},
        {"C:\\Windows\\..\\Users", "C:\\Users"},
        {"D:/a/b/", "D:\\a\\b"},
        {"C:\\missing", nullptr},
        {"hello", nullptr},
    };
    for (const auto& c : cases) {
        const auto got = _search_root_from_token(QString::fromUtf8(c.token));
        if (c.root)
            EXPECT_EQ(got.value_or(QStringLiteral("<none>")), QString::fromUtf8(c.root)) << c.token;
        else
            EXPECT_FALSE(got.has_value()) << c.token;
    }
    EXPECT_EQ(_all_drive_roots(), QStringList({QStringLiteral("C:\\"), QStringLiteral("D:\\")}));
}

TEST(PathPolicyWindows, JoinAndUnderUseBackslashes)
{
    PolicyScope scope(windows_with({}));
    EXPECT_EQ(_join_dir_name(QStringLiteral("C:\\"), QStringLiteral("name")), QStringLiteral("C:\\name"));
    EXPECT_EQ(_join_dir_name(QStringLiteral("C:\\dir"), QStringLiteral("name")), QStringLiteral("C:\\dir\\name"));
    EXPECT_EQ(_join_dir_name(QStringLiteral("C:/dir/"), QStringLiteral("n")), QStringLiteral("C:/dir/n"));
    const struct {
        const char* fn;
        const char* rk;
        bool under;
    } cases[] = {
        {"c:\\a", "c:\\a", true},           {"c:\\a\\b", "c:\\a", true}, {"c:\\ab", "c:\\a", false},
        {"c:\\x\\y", "c:\\", true},         {"c:\\a", "", false},        {"", "c:\\", false},
        {"c:\\users2", "c:\\users", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(_path_under_nc(QString::fromUtf8(c.fn), QString::fromUtf8(c.rk)), c.under) << c.fn << " " << c.rk;
    const PathPolicy& p = PathPolicy::current();
    EXPECT_EQ(p.case_fold(QStringLiteral("C:/Users/ME")), QStringLiteral("c:\\users\\me"));
    EXPECT_EQ(p.drive_of(QStringLiteral("c:\\x")), QStringLiteral("C:"));
}

TEST(PathPolicyPosix, NormalisesLexicallyAndKeepsCase)
{
    const PathPolicy p(PathForm::Posix);
    EXPECT_EQ(p.normalise(QStringLiteral("/a//b/./c/../D/")), QStringLiteral("/a/b/D"));
    EXPECT_EQ(p.normalise(QStringLiteral("/../..")), QStringLiteral("/"));
    EXPECT_EQ(p.normalise(QStringLiteral("rel/x")), QString());
    EXPECT_EQ(p.case_fold(QStringLiteral("/Home/X")), QStringLiteral("/Home/X"));
    EXPECT_TRUE(p.path_under_nc(QStringLiteral("/a/b"), QStringLiteral("/a")));
    EXPECT_FALSE(p.path_under_nc(QStringLiteral("/ab"), QStringLiteral("/a")));
    EXPECT_FALSE(p.path_under_nc(QStringLiteral("/A/b"), QStringLiteral("/a")));
    EXPECT_TRUE(p.path_under_nc(QStringLiteral("/x"), QStringLiteral("/")));
    EXPECT_EQ(p.join_dir_name(QStringLiteral("/"), QStringLiteral("n")), QStringLiteral("/n"));
    EXPECT_EQ(p.join_dir_name(QStringLiteral("/a"), QStringLiteral("n")), QStringLiteral("/a/n"));
    EXPECT_EQ(p.join_dir_name(QStringLiteral("/a\\"), QStringLiteral("n")), QStringLiteral("/a\\/n"));
    EXPECT_EQ(p.parent_of(QStringLiteral("/a/b")), QStringLiteral("/a"));
    EXPECT_EQ(p.parent_of(QStringLiteral("/a")), QStringLiteral("/"));
}

// A path already in normal form comes back as it is; one piece away from
// it (an empty, "." or ".." piece, a separator at the end) is folded.
TEST(PathPolicy, NormalFormIsKeptAndEveryNearMissFolded)
{
    const PathPolicy posix(PathForm::Posix);
    const PathPolicy windows(PathForm::Windows);
    const struct {
        const PathPolicy& policy;
        const char* path;
        const char* normal;
    } cases[] = {
        {posix, "/", "/"},
        {posix, "/a", "/a"},
        {posix, "/a/b c/.hidden/..x/x..", "/a/b c/.hidden/..x/x.."},
        {posix, "/a/", "/a"},
        {posix, "//a", "/a"},
        {posix, "/a//b", "/a/b"},
        {posix, "/a/.", "/a"},
        {posix, "/./a", "/a"},
        {posix, "/a/b/..", "/a"},
        {posix, "/a/../b", "/b"},
        {windows, "C:\\", "C:\\"},
        {windows, "c:\\Users\\Me", "c:\\Users\\Me"},
        {windows, "\\\\srv\\share\\d", "\\\\srv\\share\\d"},
        {windows, "C:\\a\\", "C:\\a"},
        {windows, "C:\\a\\\\b", "C:\\a\\b"},
        {windows, "C:\\a\\.\\b", "C:\\a\\b"},
        {windows, "C:\\a\\..", "C:\\"},
        {windows, "C:/a/b", "C:\\a\\b"},
        {windows, "\\\\\\srv", "\\\\srv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.policy.normalise(QString::fromUtf8(c.path)), QString::fromUtf8(c.normal)) << c.path;
}

TEST(PathPolicyPosix, SearchRootsAreExistingAbsoluteFolders)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("Sub/deep")));
    QFile f(tmp.path() + QStringLiteral("/file.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    const QString base = tmp.path();
    EXPECT_EQ(_search_root_from_token(QStringLiteral("  ") + base + QStringLiteral("/Sub/deep/../ ")),
              base + QStringLiteral("/Sub"));
    EXPECT_FALSE(_search_root_from_token(base + QStringLiteral("/sub")).has_value()); // case kept
    EXPECT_FALSE(_search_root_from_token(base + QStringLiteral("/file.txt")).has_value());
    EXPECT_FALSE(_search_root_from_token(base + QStringLiteral("/missing")).has_value());
    for (const char* word : {".", "..", "...", "Sub", "tmp/x", ""})
        EXPECT_FALSE(_search_root_from_token(QString::fromUtf8(word)).has_value()) << word;
    EXPECT_EQ(_search_root_from_token(QStringLiteral("/")).value_or(QString()), QStringLiteral("/"));
}

TEST(PathPolicyPosix, DrivesAreRealMountPoints)
{
    const std::vector<MountEntry> table = {
        {QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/sda1")},
        {QStringLiteral("/proc"), QStringLiteral("proc"), QStringLiteral("proc")},
        {QStringLiteral("/sys"), QStringLiteral("sysfs"), QStringLiteral("sysfs")},
        {QStringLiteral("/run"), QStringLiteral("tmpfs"), QStringLiteral("tmpfs")},
        {QStringLiteral("/sys/fs/cgroup"), QStringLiteral("cgroup2"), QStringLiteral("cgroup2")},
        {QStringLiteral("/proc/sys/fs/binfmt_misc"), QStringLiteral("ext4"), QStringLiteral("x")},
        {QStringLiteral("/mnt/win"), QStringLiteral("ntfs3"), QStringLiteral("/dev/sdb1")},
        {QStringLiteral("/home"), QStringLiteral("xfs"), QStringLiteral("/dev/sda2")},
        {QStringLiteral("/home"), QStringLiteral("btrfs"), QStringLiteral("/dev/sda3")},
    };
    const PathPolicy p(
        PathForm::Posix, [](const QString&) { return true; }, [table] { return table; });
    EXPECT_EQ(p.drive_roots(), QStringList({QStringLiteral("/"), QStringLiteral("/home"), QStringLiteral("/mnt/win")}));
    EXPECT_EQ(p.drive_of(QStringLiteral("/mnt/win/a/b")), QStringLiteral("/mnt/win"));
    EXPECT_EQ(p.drive_of(QStringLiteral("/mnt/window")), QStringLiteral("/"));
    EXPECT_EQ(p.drive_of(QStringLiteral("/proc/1")), QStringLiteral("/"));
    EXPECT_EQ(p.mount_of(QStringLiteral("/home")).fs_type, QStringLiteral("btrfs"));
    EXPECT_EQ(p.depth_of(QStringLiteral("/a/b/c")), 3);
    const PathPolicy host(PathForm::Posix);
    EXPECT_EQ(host.drive_roots().value(0), QStringLiteral("/"));
    for (const QString& d : host.drive_roots())
        EXPECT_FALSE(d.startsWith(QLatin1String("/proc")) || d.startsWith(QLatin1String("/sys"))) << d.toStdString();
}

TEST(SelfDirs, CachedUntilCandidatesChangeAndDeduplicatedByFoldedPath)
{
    PolicyScope scope(windows_with({}));
    SelfDirsCache::Candidates candidates{
        {QStringLiteral("C:\\App\\CData"), QStringLiteral("C:\\App\\CData\\fsidx"), QString()},
        {QStringLiteral("C:\\App\\cdata\\tasks.json"), QStringLiteral("C:/App/CData/"), QString(),
         QStringLiteral("noparent")}};
    int builds = 0;
    SelfDirsCache cache([&] {
        ++builds;
        return candidates;
    });
    const auto first = cache.get();
    EXPECT_EQ(*first, QStringList({QStringLiteral("C:\\App\\CData"), QStringLiteral("C:\\App\\CData\\fsidx")}));
    EXPECT_EQ(cache.get().get(), first.get());
    candidates.dirs[1] = QStringLiteral("C:\\Other");
    const auto second = cache.get();
    EXPECT_NE(second.get(), first.get());
    EXPECT_EQ(second->value(1), QStringLiteral("C:\\Other"));
}

TEST(SelfDirs, ProcessListFollowsTheDataFolder)
{
    QTemporaryDir a;
    QTemporaryDir b;
    set_data_dir_override(a.path());
    const auto first = _fs_self_dirs_cached();
    EXPECT_EQ(*first, QStringList({a.path(), a.path() + QStringLiteral("/fsidx")}));
    EXPECT_EQ(_fs_self_dirs_cached().get(), first.get());
    set_data_dir_override(b.path());
    EXPECT_EQ(_fs_self_dirs_cached()->value(0), b.path());
    set_data_dir_override(QString());
}
