// Rename-on-edit in a temporary folder: cleaned names, refused names, an
// existing target left intact, keywords never touching the disk.
#include "file_extract/fm_name_sync.h"
#include "platform/no_replace_rename.h"
#include "support/temp_data_dir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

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
    ops.exists = [](const QString&) { return true; };
    ops.rename = [](const QString&, const QString&) {
        return NoReplaceRename{NoReplaceRename::Outcome::Failed, QStringLiteral("Permission denied")};
    };
    const FmNameSyncResult r = fm_sync_name("/x/a.txt", "b.txt", posix(), ops);
    EXPECT_FALSE(r.path_writeback);
    EXPECT_EQ(r.name_writeback, QString("a.txt"));
    EXPECT_EQ(r.failure, "Permission denied");
    EXPECT_EQ(r.status, "重命名失败，未改名：Permission denied");
}

TEST(FmNameSyncWindowsForm, NewPathStaysInTheOldFolder)
{
    const PathPolicy windows(
        PathForm::Windows, [](const QString&) { return true; }, [] { return std::vector<MountEntry>{}; });
    QString from, to;
    FmNameSyncOps ops;
    ops.exists = [](const QString&) { return true; };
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
