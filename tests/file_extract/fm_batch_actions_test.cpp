// The four grid-driven disk actions: what they do on disk, what they refuse,
// and the outcome of every item, with clashes and injected failures.
#include "file_extract/fm_batch_actions.h"
#include "file_extract/fm_tree.h"
#include "platform/disk_fault_seam.h"
#include "support/awkward_names.h"

#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

namespace brindle {
namespace {

using S = FmItemOutcome::Status;
using test::file_bytes;
using test::make_file;
using test::names_in;

class FmBatch : public ::testing::Test {
protected:
    QTemporaryDir tmp_;
    QString d(const QString& rel) const { return tmp_.filePath(rel); }
    void TearDown() override { set_disk_fault_hook({}); }
    static QStringList done_items(const FmBatchReport& r)
    {
        QStringList out;
        for (const FmItemOutcome& o : r.items)
            if (o.status == S::Done)
                out << o.item;
        return out;
    }
};

TEST_F(FmBatch, RenameListedItems)
{
    make_file(d("f/a.txt"), "A");
    make_file(d("f/taken.txt"), "T");
    make_file(d("f/x.txt"), "X");
    make_file(d("f/Case.txt"), "C");
    QDir().mkpath(d("f/dir/inner"));
    const std::vector<std::pair<QString, QString>> pairs = {
        {d("f/a.txt"), "b.txt"},     // chain: a → b
        {d("f/b.txt"), "c.txt"},     // then b → c
        {d("f/a.txt"), "z.txt"},     // gone already
        {d("f/x.txt"), "taken.txt"}, // never replaces
        {d("f/x.txt"), "x.txt"},     // same name
        {d("f/x.txt"), "../up.txt"}, // leaves its folder: refused
        {d("f/x.txt"), "q?.txt"},    // a name Windows refuses
        {"f/x.txt", "rel.txt"},      // not a full path
        {d("f/Case.txt"), "case.txt"}, {d("f/dir"), "dir2"},
    };
    const FmBatchReport r = fm_rename_listed(pairs);
    EXPECT_EQ(done_items(r), QStringList({d("f/a.txt"), d("f/b.txt"), d("f/Case.txt"), d("f/dir")}));
    EXPECT_EQ(r.count(S::Skipped), 6);
    EXPECT_EQ(names_in(d("f")), QStringList({"c.txt", "case.txt", "dir2", "taken.txt", "x.txt"}));
    EXPECT_EQ(file_bytes(d("f/taken.txt")), "T");
    EXPECT_EQ(file_bytes(d("f/x.txt")), "X");
    EXPECT_TRUE(QFileInfo(d("f/dir2/inner")).isDir());
    EXPECT_FALSE(QFileInfo::exists(d("up.txt")));
}

TEST_F(FmBatch, RenameReportsAnInjectedFailure)
{
    make_file(d("g/a.txt"), "A");
    set_disk_fault_hook([](DiskOp op, const QString&) { return op == DiskOp::Rename ? EACCES : 0; });
    const FmBatchReport r = fm_rename_listed({{d("g/a.txt"), "b.txt"}});
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].status, S::Failed);
    EXPECT_FALSE(r.items[0].detail.isEmpty());
    EXPECT_EQ(file_bytes(d("g/a.txt")), "A");
}

TEST_F(FmBatch, NewFolders)
{
    QDir().mkpath(d("src/exists"));
    make_file(d("src/file"));
    const FmBatchReport r = fm_new_folders(d("src"), {"exists", "new", "a/b/c", "what?", "file", "..", d("abs")});
    EXPECT_EQ(done_items(r), QStringList({"exists", "new"}));
    EXPECT_EQ(r.count(S::Failed), 1); // a file is in the way
    EXPECT_EQ(r.count(S::Skipped), 4);
    EXPECT_EQ(names_in(d("src")), QStringList({"exists", "file", "new"}));
    EXPECT_FALSE(QFileInfo::exists(d("abs")));
}

TEST_F(FmBatch, KeywordFoldersAreMadeInOrderUntilOneFails)
{
    make_file(d("dst-file"));
    EXPECT_TRUE(fm_make_keyword_folders(d("dst-file"), {"a"}).error.startsWith("无法创建目标文件夹："));
    const FmKeywordFolders bad = fm_make_keyword_folders(d("dst"), {"a", "b*", "c"});
    EXPECT_TRUE(bad.error.startsWith("无法创建子文件夹「b*」：")) << bad.error.toStdString();
    EXPECT_EQ(names_in(d("dst")), QStringList({"a"}));
    EXPECT_TRUE(fm_make_keyword_folders(d("dst"), {"x/y"}).error.startsWith("无法创建子文件夹「x/y」："));
}

TEST_F(FmBatch, CopyByKeywordsNumbersClashesAndKeepsEverySource)
{
    make_file(d("src/a.txt"), "1");
    make_file(d("src/one/a.txt"), "2");
    make_file(d("src/one/two/a.txt"), "3");
    make_file(d("src/README"), "r");
    make_file(d("src/ABC.md"), "upper");
    make_file(d("src/q.tar.gz"), "gz");
    make_file(d("dst/tar/q.tar.gz"), "old");
    ASSERT_EQ(::symlink(QFile::encodeName(d("src")).constData(), QFile::encodeName(d("src/loop")).constData()), 0);
    const FmKeywordFolders folders = fm_make_keyword_folders(d("dst"), {"a", "tar", "READ", "none"});
    ASSERT_TRUE(folders.error.isEmpty());
    const FmBatchReport r = fm_copy_matches(d("src"), folders.dirs);
    EXPECT_EQ(r.count(S::Done), 6);
    EXPECT_EQ(r.count(S::Failed), 0);
    // The walk takes a folder's files before its subfolders.
    EXPECT_EQ(names_in(d("dst/a")), QStringList({"a (1).txt", "a (2).txt", "a.txt", "q.tar.gz"}));
    EXPECT_EQ(file_bytes(d("dst/a/a.txt")), "1");
    EXPECT_EQ(file_bytes(d("dst/a/a (2).txt")), "3");
    EXPECT_EQ(names_in(d("dst/tar")), QStringList({"q.tar (1).gz", "q.tar.gz"}));
    EXPECT_EQ(file_bytes(d("dst/tar/q.tar.gz")), "old");
    EXPECT_EQ(names_in(d("dst/READ")), QStringList({"README"}));
    EXPECT_TRUE(names_in(d("dst/none")).isEmpty());
    for (const char* f : {"src/a.txt", "src/one/a.txt", "src/one/two/a.txt", "src/README", "src/q.tar.gz"})
        EXPECT_TRUE(QFileInfo::exists(d(QString::fromUtf8(f))));
}

TEST_F(FmBatch, CopyFailuresAreCountedAndLeaveNoPartialFile)
{
    make_file(d("src/a1.txt"), "1");
    make_file(d("src/a2.txt"), "2");
    set_disk_fault_hook([this](DiskOp op, const QString& path) {
        return op == DiskOp::CopyOpen && path == d("src/a1.txt") ? EACCES : 0;
    });
    const FmKeywordFolders folders = fm_make_keyword_folders(d("dst"), {"a"});
    const FmBatchReport r = fm_copy_matches(d("src"), folders.dirs);
    EXPECT_EQ(done_items(r), QStringList({d("src/a2.txt")}));
    EXPECT_EQ(r.count(S::Failed), 1);
    EXPECT_EQ(names_in(d("dst/a")), QStringList({"a2.txt"}));
}

// Names that are not UTF-8 are copied and moved by their bytes, not by a
// decoded name that no file has.
TEST_F(FmBatch, CopyAndMoveUpReachNamesThatAreNotText)
{
    const QByteArray root = fs_encode(tmp_.path());
    const QList<QByteArray> names = {"bad\xFF"
                                     "a.txt",
                                     "\xED\xA0\x80"
                                     "a-half.txt",
                                     "\xC3\x28"
                                     "a"};
    for (const QByteArray& n : names) {
        ASSERT_TRUE(test::make_raw_file(root, "src/" + n, n));
        ASSERT_TRUE(test::make_raw_file(root, "base/sub/" + n, n));
    }
    const FmKeywordFolders folders = fm_make_keyword_folders(d("dst"), {"a"});
    ASSERT_TRUE(folders.error.isEmpty());
    const FmBatchReport copied = fm_copy_matches(d("src"), folders.dirs);
    EXPECT_EQ(copied.count(S::Done), names.size());
    const FmMoveUpReport moved = fm_move_up({d("base")});
    EXPECT_EQ(moved.moved, names.size());
    for (const QByteArray& n : names) {
        EXPECT_TRUE(test::raw_exists(root + "/dst/a/" + n)) << n.toHex().constData();
        EXPECT_TRUE(test::raw_exists(root + "/src/" + n)) << n.toHex().constData();
        EXPECT_TRUE(test::raw_exists(root + "/base/" + n)) << n.toHex().constData();
        EXPECT_FALSE(test::raw_exists(root + "/base/sub/" + n)) << n.toHex().constData();
    }
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), tmp_.path()});
}

TEST_F(FmBatch, TargetInsideTheSourceEnds)
{
    make_file(d("src/ka.txt"), "k");
    const FmKeywordFolders folders = fm_make_keyword_folders(d("src/out"), {"k"});
    const FmBatchReport r = fm_copy_matches(d("src"), folders.dirs);
    EXPECT_GE(r.count(S::Done), 1);
    EXPECT_TRUE(QFileInfo::exists(d("src/out/k/ka.txt")));
}

TEST_F(FmBatch, MoveUpOneLevel)
{
    make_file(d("base/top.txt"), "top");
    make_file(d("base/A/x.txt"), "ax");
    make_file(d("base/A/B/y.txt"), "y");
    make_file(d("base/C/x.txt"), "cx");
    make_file(d("base/x.txt"), "bx");
    make_file(d("base/D/D"), "dd");
    make_file(d("base/R/README"), "r");
    QDir().mkpath(d("base/E1/E2"));
    const FmMoveUpReport r = fm_move_up({d("base"), d("missing"), "relative"});
    EXPECT_EQ(r.moved, 5);
    EXPECT_EQ(names_in(d("base")),
              QStringList({"A", "D (1)", "E1", "README", "top.txt", "x (1).txt", "x (2).txt", "x.txt"}));
    EXPECT_EQ(file_bytes(d("base/x.txt")), "bx");
    EXPECT_EQ(file_bytes(d("base/x (1).txt")), "ax");
    EXPECT_EQ(file_bytes(d("base/x (2).txt")), "cx");
    EXPECT_EQ(file_bytes(d("base/A/y.txt")), "y");
    EXPECT_EQ(file_bytes(d("base/D (1)")), "dd");
    // B, C, D, R and E2 were emptied or empty; A holds y.txt, E1 held E2.
    EXPECT_EQ(r.removed, 5);
    EXPECT_EQ(names_in(d("base/E1")), QStringList());
    const FmMoveUpReport again = fm_move_up({d("base")});
    EXPECT_EQ(again.moved, 1);
    EXPECT_EQ(again.removed, 2);
}

TEST_F(FmBatch, MoveUpFailuresLeaveTheFileInItsFolder)
{
    make_file(d("base/A/x.txt"), "x");
    make_file(d("base/A/y.txt"), "y");
    set_disk_fault_hook([this](DiskOp op, const QString& path) {
        return op == DiskOp::Rename && path == d("base/A/x.txt") ? EBUSY : 0;
    });
    const FmMoveUpReport r = fm_move_up({d("base")});
    EXPECT_EQ(r.moved, 1);
    EXPECT_EQ(r.removed, 0);
    EXPECT_EQ(r.moves.count(S::Failed), 1);
    EXPECT_EQ(file_bytes(d("base/A/x.txt")), "x");
    EXPECT_EQ(file_bytes(d("base/y.txt")), "y");
}

} // namespace
} // namespace brindle
