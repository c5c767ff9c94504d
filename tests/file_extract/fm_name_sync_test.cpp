// Rename-on-edit in a temporary folder: cleaned names, refused names, an
// existing target left intact, keywords never touching the disk.
#include "file_extract/fm_name_sync.h"
#include "platform/fs_name_codec.h"
#include "platform/no_replace_rename.h"
#include "support/awkward_names.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

#include <tuple>

namespace brindle {
namespace {

const PathPolicy& posix()
{
    static const PathPolicy policy(
        PathForm::Posix, [](const QString&) { return true; }, [] { return std::vector<MountEntry>{}; });
    return policy;
}

class FmNameSync : public ::testing::Test {
protected:
    test::TempDataDir dir_;
    QString make(const QString& name, const QByteArray& bytes = "data")
    {
        const QString path = dir_.file(name);
        test::write_bytes(path, bytes);
        return path;
    }
};

TEST_F(FmNameSync, SeparatorsAreRemovedAndTheFileRenamedInItsFolder)
{
    const QString old = make("old.txt");
    const FmNameSyncResult r = fm_sync_name(old, "a/b\\c.txt", posix());
    EXPECT_EQ(r.name_writeback, QString("abc.txt"));
    EXPECT_EQ(r.path_writeback, dir_.file("abc.txt"));
    EXPECT_EQ(r.status, "已重命名：old.txt → abc.txt");
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_EQ(test::read_bytes(dir_.file("abc.txt")), "data");
}

// The row then shows the name on disk again; a cleared name is no rename.
TEST_F(FmNameSync, IllegalNamesRenameNothing)
{
    const QString old = make("keep.txt");
    for (const char* name : {"x:y", ".", "..", "", "//", "a*b", "q?", "<x>", "p|q", "\"x\""}) {
        const FmNameSyncResult r = fm_sync_name(old, QString::fromUtf8(name), posix());
        EXPECT_EQ(r.status, "文件名含非法字符，未重命名原文件。") << name;
        EXPECT_FALSE(r.path_writeback);
        const bool cleared = QByteArray(name).isEmpty();
        EXPECT_EQ(r.name_writeback, cleared ? std::nullopt : std::optional<QString>("keep.txt")) << name;
        EXPECT_EQ(r.failure, cleared ? QString() : QString("文件名含非法字符")) << name;
    }
    EXPECT_TRUE(QFile::exists(old));
    const FmNameSyncResult same = fm_sync_name(old, "keep.txt", posix());
    EXPECT_TRUE(same.status.isEmpty());
    EXPECT_FALSE(same.path_writeback);
}

TEST_F(FmNameSync, AnExistingTargetIsNeverReplacedAndTheRowKeepsItsPath)
{
    const QString old = make("a.txt", "A");
    const QString other = make("b.txt", "B");
    const FmNameSyncResult r = fm_sync_name(old, "b.txt", posix());
    EXPECT_EQ(r.status, "目标已存在，未覆盖：b.txt");
    EXPECT_FALSE(r.path_writeback);
    EXPECT_EQ(r.name_writeback, QString("a.txt")); // the name on disk
    EXPECT_EQ(std::make_tuple(r.failure, r.old_name, r.new_name),
              std::make_tuple(QString("目标已存在"), QString("a.txt"), QString("b.txt")));
    EXPECT_EQ(test::read_bytes(old), "A");
    EXPECT_EQ(test::read_bytes(other), "B");
    // Folders too.
    QDir(dir_.path()).mkdir("d1");
    QDir(dir_.path()).mkdir("d2");
    EXPECT_EQ(fm_sync_name(dir_.file("d1"), "d2", posix()).status, "目标已存在，未覆盖：d2");
    EXPECT_TRUE(QFileInfo(dir_.file("d1")).isDir());
}

TEST_F(FmNameSync, MissingFilesAndKeywordsUpdateTheListOnly)
{
    const FmNameSyncResult missing = fm_sync_name(dir_.file("gone.txt"), "new.txt", posix());
    EXPECT_EQ(missing.path_writeback, dir_.file("new.txt"));
    EXPECT_EQ(missing.status, "原文件不存在，仅更新列表路径为：new.txt");

    // A keyword names a file of the working folder: the disk is not touched.
    const QString keep_cwd = QDir::currentPath();
    QDir::setCurrent(dir_.path());
    make("keyword");
    const FmNameSyncResult keyword = fm_sync_name("keyword", "renamed", posix());
    QDir::setCurrent(keep_cwd);
    EXPECT_EQ(keyword.path_writeback, QString("renamed"));
    EXPECT_EQ(keyword.status, "原文件不存在，仅更新列表路径为：renamed");
    EXPECT_TRUE(QFile::exists(dir_.file("keyword")));
    EXPECT_FALSE(QFile::exists(dir_.file("renamed")));
}

TEST_F(FmNameSync, AFailedRenameKeepsThePathAndTheNameOnDisk)
{
    FmNameSyncOps ops;
    ops.look_up = [](const QString&) { return 0; };
    ops.rename = [](const QString&, const QString&) {
        return NoReplaceRename{NoReplaceRename::Outcome::Failed, QStringLiteral("Permission denied")};
    };
    const FmNameSyncResult r = fm_sync_name("/x/a.txt", "b.txt", posix(), ops);
    EXPECT_FALSE(r.path_writeback);
    EXPECT_EQ(r.name_writeback, QString("a.txt"));
    EXPECT_EQ(r.failure, "Permission denied");
    EXPECT_EQ(r.status, "重命名失败，未改名：Permission denied");
}

// Each awkward name is renamed on disk, the path past PATH_MAX included,
// and the row follows the file.
TEST_F(FmNameSync, AwkwardNamesAndPathsPastPathMaxAreRenamedOnDisk)
{
    const QByteArray root = fs_encode(dir_.path());
    for (const test::AwkwardName& n : test::awkward_names()) {
        SCOPED_TRACE(n.label);
        if (!n.rename_fits)
            continue; // the disk refuses the new name: no rename to follow
        ASSERT_TRUE(test::make_raw_file(root, n.rel, "x"));
        const QString old_path = dir_.path() + "/" + fs_decode(n.rel.constData(), std::size_t(n.rel.size()));
        const FmNameSyncResult r = fm_sync_name(old_path, n.rename_to, PathPolicy::current());
        const QByteArray renamed = root + "/" + n.rel.left(n.rel.lastIndexOf('/') + 1) + fs_encode(n.rename_to);
        EXPECT_TRUE(r.failure.isEmpty()) << r.failure.toStdString();
        EXPECT_TRUE(r.status.startsWith(QStringLiteral("已重命名："))) << r.status.toStdString();
        ASSERT_TRUE(r.path_writeback.has_value());
        EXPECT_EQ(fs_encode(*r.path_writeback), renamed);
        EXPECT_TRUE(test::raw_exists(renamed));
        EXPECT_FALSE(test::raw_exists(root + "/" + n.rel));
        if (!n.rel.contains('/'))
            ::unlink(renamed.constData());
    }
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir_.path() + "/" + QString(236, u'd') + "1000"});
}

// A path that cannot be looked at may hold the file: it is not called
// missing, the row keeps its path and the name the file has.
TEST_F(FmNameSync, APathThatCannotBeLookedAtIsNeverCalledMissing)
{
    FmNameSyncOps ops;
    ops.look_up = [](const QString&) { return EACCES; };
    bool renamed = false;
    ops.rename = [&](const QString&, const QString&) {
        renamed = true;
        return NoReplaceRename{NoReplaceRename::Outcome::Renamed, QString()};
    };
    const FmNameSyncResult r = fm_sync_name("/x/a.txt", "b.txt", posix(), ops);
    EXPECT_FALSE(renamed);
    EXPECT_FALSE(r.path_writeback);
    EXPECT_EQ(r.name_writeback, QString("a.txt"));
    EXPECT_EQ(r.failure, "无法访问原文件（没有权限）");
    EXPECT_EQ(r.status, "重命名失败，未改名：无法访问原文件（没有权限）");
}

TEST(FmNameSyncWindowsForm, NewPathStaysInTheOldFolder)
{
    const PathPolicy windows(
        PathForm::Windows, [](const QString&) { return true; }, [] { return std::vector<MountEntry>{}; });
    QString from, to;
    FmNameSyncOps ops;
    ops.look_up = [](const QString&) { return 0; };
    ops.rename = [&](const QString& a, const QString& b) {
        from = a;
        to = b;
        return NoReplaceRename{NoReplaceRename::Outcome::Renamed, QString()};
    };
    const FmNameSyncResult r = fm_sync_name("D:\\资料\\旧.txt", "新.txt", windows, ops);
    EXPECT_EQ(to, "D:\\资料\\新.txt");
    EXPECT_EQ(r.status, "已重命名：旧.txt → 新.txt");
    EXPECT_TRUE(fm_sync_name("D:\\资料\\旧.txt", "旧.txt", windows, ops).status.isEmpty());
}

} // namespace
} // namespace brindle
