// The scan into fm_scan.db: the schema, the four modes, batches, the cap,
// cancellation, link loops, and the rename and copy passes over it.
#include "Calendar/core/sqlite_connection.h"
#include "file_extract/fm_folder_text.h"
#include "file_extract/fm_name_parts.h"
#include "file_extract/fm_scan_batch_writer.h"
#include "file_extract/fm_scan_db.h"
#include "file_extract/fm_scan_passes.h"
#include "file_extract/fm_tree.h"
#include "platform/dir_listing.h"
#include "platform/disk_fault_seam.h"
#include "platform/fs_name_codec.h"
#include "platform/long_path_dir.h"
#include "support/awkward_names.h"

#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <gtest/gtest.h>
#include <unistd.h>

namespace brindle {
namespace {

using test::file_bytes;
using test::make_file;
using test::names_in;

struct Row {
    QString path, name, folder;
    int is_file;
};

std::vector<Row> rows_of(const QString& db_path)
{
    auto db = SqliteConnection::open(db_path);
    std::vector<Row> out;
    SqliteQuery q = db->query(QStringLiteral("SELECT path, name, folder, is_file FROM entries ORDER BY id"));
    while (q.next())
        out.push_back({q.text(0), q.text(1), q.text(2), int(q.integer(3))});
    return out;
}

QString sqlite_cli(const QString& db, const QString& sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {db, sql});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

class FmScan : public ::testing::Test {
protected:
    QTemporaryDir tmp_;
    QString db() const { return tmp_.filePath("fm_scan.db"); }
    QString src() const { return tmp_.filePath("src"); }
    QString p(const QString& rel) const { return src() + u'/' + rel; }

    void SetUp() override
    {
        for (const char* f : {"b.txt", "A.txt", "sub/c.txt", "sub/deep/d.txt", "Other/e.md"})
            make_file(p(QString::fromUtf8(f)));
        QDir().mkpath(p("empty"));
    }
    void TearDown() override { set_disk_fault_hook({}); }
};

TEST_F(FmScan, TheSchemaIsExactAndTheFileStaysInWalModeWithAnEmptyLog)
{
    _fm_build_index_db(db(), src(), fm_scan_modes()[3]);
    EXPECT_EQ(sqlite_cli(db(), ".schema"),
              "CREATE TABLE entries(id INTEGER PRIMARY KEY AUTOINCREMENT, path TEXT, name TEXT, folder TEXT, is_file "
              "INTEGER, content TEXT DEFAULT '');\n"
              "CREATE TABLE sqlite_sequence(name,seq);\n"
              "CREATE INDEX idx_entries_file ON entries(is_file);");
    EXPECT_EQ(sqlite_cli(db(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(QFileInfo(db() + "-wal").size(), 0);
}

TEST_F(FmScan, TheFourModesRecordWhatTheyAskFor)
{
    const QStringList& modes = fm_scan_modes();
    struct Case {
        int mode;
        std::vector<Row> want;
    };
    const Case cases[] = {
        {0, {{p("empty"), "empty", "src", 0}, {p("Other"), "Other", "src", 0}, {p("sub"), "sub", "src", 0}}},
        {1,
         {{p("empty"), "empty", "src", 0},
          {p("Other"), "Other", "src", 0},
          {p("sub"), "sub", "src", 0},
          {p("sub/deep"), "deep", "sub", 0}}},
        {2, {{p("A.txt"), "A.txt", "src", 1}, {p("b.txt"), "b.txt", "src", 1}}},
        // Depth first, the folder found last listed next.
        {3,
         {{p("A.txt"), "A.txt", "src", 1},
          {p("b.txt"), "b.txt", "src", 1},
          {p("sub/c.txt"), "c.txt", "sub", 1},
          {p("sub/deep/d.txt"), "d.txt", "deep", 1},
          {p("Other/e.md"), "e.md", "Other", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(modes[c.mode].toStdString());
        const qint64 n = _fm_build_index_db(db(), src() + "/", modes[c.mode]);
        const std::vector<Row> got = rows_of(db());
        ASSERT_EQ(n, qint64(c.want.size()));
        ASSERT_EQ(got.size(), c.want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].path, c.want[i].path) << i;
            EXPECT_EQ(got[i].name, c.want[i].name) << i;
            EXPECT_EQ(got[i].folder, c.want[i].folder) << i;
            EXPECT_EQ(got[i].is_file, c.want[i].is_file) << i;
        }
    }
    EXPECT_EQ(_fm_build_index_db(db(), src(), QStringLiteral("别的")), 0);
    EXPECT_TRUE(rows_of(db()).empty());
    EXPECT_EQ(_fm_build_index_db(db(), p("missing"), modes[3]), 0);
}

TEST_F(FmScan, LinkLoopsEndAndEachRealFolderIsWalkedOnce)
{
    ASSERT_EQ(::symlink(QFile::encodeName(src()).constData(), QFile::encodeName(p("sub/back")).constData()), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(tmp_.path()).constData(), QFile::encodeName(p("up")).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(p("broken.txt")).constData()), 0);
    const qint64 n = _fm_build_index_db(db(), src(), fm_scan_modes()[1]);
    QStringList paths;
    for (const Row& r : rows_of(db()))
        paths << r.path;
    // "up" leads to the parent once; src met again there and "back" are skipped.
    EXPECT_EQ(n, paths.size());
    EXPECT_FALSE(paths.contains(p("sub/back")));
    EXPECT_TRUE(paths.contains(p("up")));
    EXPECT_EQ(paths.filter("/deep").size(), 1) << paths.join('\n').toStdString();
    EXPECT_FALSE(paths.contains(p("broken.txt")));

    // A link listed before the folder it leads to takes it: the folder
    // itself is then met again and skipped.
    ASSERT_EQ(::symlink(QFile::encodeName(p("sub")).constData(), QFile::encodeName(p("a_link")).constData()), 0);
    _fm_build_index_db(db(), src(), fm_scan_modes()[1]);
    paths.clear();
    for (const Row& r : rows_of(db()))
        paths << r.path;
    EXPECT_TRUE(paths.contains(p("a_link/deep")));
    EXPECT_FALSE(paths.contains(p("sub")));
    EXPECT_EQ(paths.filter("/deep").size(), 1) << paths.join('\n').toStdString();
}

TEST_F(FmScan, BatchesReportProgressCancelAndCap)
{
    QTemporaryDir big;
    for (int i = 0; i < 5000; ++i)
        make_file(big.filePath(QStringLiteral("f%1.txt").arg(i, 4, 10, QLatin1Char('0'))));
    const QString files = fm_scan_modes()[2];

    std::vector<qint64> progress;
    int polls = 0;
    EXPECT_EQ(_fm_build_index_db(
                  db(), big.path(), files, [&](qint64 n) { progress.push_back(n); },
                  [&] {
                      ++polls;
                      return false;
                  }),
              5000);
    EXPECT_EQ(progress, (std::vector<qint64>{2000, 4000, 5000}));
    EXPECT_EQ(polls, 3);

    // Cancelled from the start: the first batch stays, committed.
    EXPECT_EQ(_fm_build_index_db(db(), big.path(), files, {}, [] { return true; }), 2000);
    EXPECT_EQ(rows_of(db()).size(), 2000u);

    progress.clear();
    EXPECT_EQ(_fm_build_index_db(
                  db(), big.path(), files, [&](qint64 n) { progress.push_back(n); }, {}, 4000),
              4000);
    EXPECT_EQ(progress, (std::vector<qint64>{2000, 4000}));
    const auto rows = rows_of(db());
    ASSERT_EQ(rows.size(), 4000u);
    EXPECT_EQ(rows.back().name, "f3999.txt");

    // A source with exactly nothing to record: no progress, one poll.
    progress.clear();
    polls = 0;
    EXPECT_EQ(_fm_build_index_db(
                  db(), p("empty"), files, [&](qint64 n) { progress.push_back(n); },
                  [&] {
                      ++polls;
                      return false;
                  }),
              0);
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(polls, 1);
}

FmScanBatch batch_of(std::initializer_list<const char*> names)
{
    FmScanBatch batch;
    for (const char* n : names) {
        const QByteArray path = QByteArray("/d/") + n;
        FmScanBatch::Row row;
        row.path = batch.append_text(path.constData(), path.size());
        row.name = {row.path.at + 3, row.path.size - 3};
        row.folder = batch.append_text("d", 1);
        row.is_file = 1;
        batch.rows.push_back(row);
    }
    return batch;
}

// Batches are committed in the order handed over. One whose write fails is
// rolled back and the writer stops there: it comes back whole, with the
// batch queued behind it, in front of the rows recorded since.
TEST_F(FmScan, AFailedBatchWriteKeepsItsRowsAheadOfTheNewerOnes)
{
    using Wait = FmScanBatchWriter::Wait;
    _fm_prepare_db(db());
    auto conn = SqliteConnection::open(db());
    conn->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON entries WHEN NEW.name='bad' "
                                 "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    conn->commit();
    std::vector<qsizetype> written;
    const auto note = [&](qsizetype rows) { written.push_back(rows); };
    {
        FmScanBatchWriter writer(conn->handle());
        FmScanBatch current = batch_of({"z"});
        writer.submit(current);
        EXPECT_TRUE(current.empty());
        writer.collect(Wait::Idle, current, note);
        EXPECT_EQ(written, std::vector<qsizetype>({1}));
        // Two batches may wait at once.
        current = batch_of({"a", "bad"});
        writer.submit(current);
        current = batch_of({"c"});
        writer.submit(current);
        EXPECT_EQ(writer.in_flight(), 3);
        current = batch_of({"d"});
        EXPECT_THROW(writer.collect(Wait::Idle, current, note), SqliteError);
        EXPECT_EQ(written, std::vector<qsizetype>({1}));
        EXPECT_EQ(writer.in_flight(), 0);
        ASSERT_EQ(current.size(), 4);
        EXPECT_EQ(rows_of(db()).size(), 1u);

        conn->execute(QStringLiteral("DROP TRIGGER refuse"));
        conn->commit();
        writer.submit(current);
        FmScanBatch next = batch_of({"e"});
        writer.collect(Wait::Room, next, note);
        writer.submit(next);
        writer.collect(Wait::Idle, next, note);
        EXPECT_EQ(written, std::vector<qsizetype>({1, 4, 1}));
        EXPECT_EQ(writer.in_flight(), 0);
    }
    QStringList got;
    for (const Row& r : rows_of(db()))
        got << r.path + u'|' + r.name + u'|' + r.folder;
    EXPECT_EQ(got, QStringList({"/d/z|z|d", "/d/a|a|d", "/d/bad|bad|d", "/d/c|c|d", "/d/d|d|d", "/d/e|e|d"}));
}

// Folders whose paths the kernel cannot take whole are listed as the
// others; a link loop down there ends as well.
TEST_F(FmScan, FoldersPastPathMaxAreListedAndTheirLinkLoopsEnd)
{
    const QByteArray deep = test::deep_folders(); // 18 folders, about 4,350 bytes
    ASSERT_TRUE(test::make_raw_file(fs_encode(src()), deep + "deep.txt", "x"));
    const QString folder = src() + "/" + QString::fromLatin1(deep.chopped(1));
    ASSERT_GE(fs_encode(folder).size(), 4200);
    const int at = open_dir_any_length(fs_encode(folder));
    ASSERT_GE(at, 0);
    ASSERT_EQ(::symlinkat(".", at, "loop"), 0);
    ::close(at);

    const qint64 n = _fm_build_index_db(db(), src(), fm_scan_modes()[3]);
    const std::vector<Row> rows = rows_of(db());
    EXPECT_EQ(n, qint64(rows.size()));
    const auto found =
        std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.path == folder + "/deep.txt"; });
    ASSERT_NE(found, rows.end());
    EXPECT_EQ(found->name, "deep.txt");
    EXPECT_EQ(found->folder, QString::fromLatin1(deep.chopped(1).mid(deep.chopped(1).lastIndexOf('/') + 1)));
    // The five files of the fixture, deep.txt, and deep.txt once more through
    // the loop before the folder is met again.
    EXPECT_EQ(rows.size(), 7u);

    _fm_build_index_db(db(), src(), fm_scan_modes()[1]);
    int deep_folders = 0;
    for (const Row& r : rows_of(db()))
        deep_folders += r.name.startsWith(QString(236, u'd')) ? 1 : 0;
    EXPECT_EQ(deep_folders, 18);
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), src()});
}

TEST_F(FmScan, AFolderThatCannotBeListedIsSkipped)
{
    set_disk_fault_hook(
        [this](DiskOp op, const QString& path) { return op == DiskOp::List && path == p("sub") ? EACCES : 0; });
    _fm_build_index_db(db(), src(), fm_scan_modes()[1]);
    QStringList paths;
    for (const Row& r : rows_of(db()))
        paths << r.path;
    EXPECT_TRUE(paths.contains(p("sub")));
    EXPECT_FALSE(paths.contains(p("sub/deep")));
}

// Folders listed by name as NTFS gives them: folded names in UTF-16 order,
// ties in exact order. Folders whose names are all ASCII or caseless CJK
// are sorted on their bytes; any other name sends the folder through the
// folded-text sort. Both listings must give the reference order.
TEST(FmDirListing, NameOrderIsTheFoldedUtf16OrderOnEveryPath)
{
    const std::vector<std::vector<QByteArray>> folders = {
        {"b.txt", "A.txt", "a.txt", "B", "_x", "Z1", "z10", "[", "文件10.txt", "文件2.txt", "项目", "한글", "かな"},
        {"b.txt", "A.txt", "Äpfel", "apfel", "ß", "SS", "émoji😀", "ï¼¡", "文件", "zz"},
        {"ok", "badÿ", "Badþ", "bad"},
    };
    for (const auto& names : folders) {
        QTemporaryDir tmp;
        for (const QByteArray& n : names) {
            QFile f(QFile::decodeName(QFile::encodeName(tmp.path()) + '/' + n));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << n.toStdString();
        }
        const QByteArray dir = QFile::encodeName(tmp.path());
        std::vector<QByteArray> want = names; // sorted below by the reference rule
        std::sort(want.begin(), want.end(), [](const QByteArray& a, const QByteArray& b) {
            const QString x = QString::fromUtf8(a), y = QString::fromUtf8(b);
            const QString fx = x.toCaseFolded(), fy = y.toCaseFolded();
            return fx != fy ? fx < fy : x < y;
        });
        std::vector<QByteArray> listed, visited;
        const auto listing = list_dir_in_name_order(dir);
        ASSERT_TRUE(listing.has_value());
        for (const DirEntry& e : *listing) {
            listed.push_back(e.raw_name);
            EXPECT_EQ(e.name, QFile::decodeName(e.raw_name));
        }
        EXPECT_TRUE(for_each_in_name_order(dir, [&](const ListedName& n) {
            EXPECT_EQ(n.kind, DirEntry::Kind::File);
            EXPECT_FALSE(n.maybe_link);
            if (n.utf8)
                EXPECT_TRUE(n.name.isValidUtf8()) << n.name.toByteArray().toStdString();
            visited.push_back(n.name.toByteArray());
            return true;
        }));
        EXPECT_EQ(listed, want);
        EXPECT_EQ(visited, want);
        // Leaving early stops the listing.
        int seen = 0;
        for_each_in_name_order(dir, [&](const ListedName&) { return ++seen < 2; });
        EXPECT_EQ(seen, 2);
    }
    EXPECT_FALSE(for_each_in_name_order("/nonexistent-folder-of-the-test", [](const ListedName&) {
        ADD_FAILURE();
        return true;
    }));
}

TEST(FmFolderText, StripDirSepOnBothPathForms)
{
    const PathPolicy win(
        PathForm::Windows, [](const QString&) { return true; }, [] { return std::vector<MountEntry>(); });
    const PathPolicy posix(
        PathForm::Posix, [](const QString&) { return true; }, [] { return std::vector<MountEntry>(); });
    const std::pair<const char*, const char*> windows[] = {
        {"", ""},   {"D:", "D:\\"},       {"D:\\", "D:\\"}, {"D:/", "D:\\"}, {"C:\\Users\\\\", "C:\\Users"},
        {"\\", ""}, {"a\\b/\\", "a\\b/"}, {"1:", "1:"}};
    for (const auto& [in, out] : windows)
        EXPECT_EQ(_strip_dir_sep(QString::fromUtf8(in), win), QString::fromUtf8(out)) << in;
    const std::pair<const char*, const char*> linux_forms[] = {
        {"", ""}, {"/", "/"}, {"///", "/"}, {"/home/u/", "/home/u"}, {"/a\\", "/a\\"}};
    for (const auto& [in, out] : linux_forms)
        EXPECT_EQ(_strip_dir_sep(QString::fromUtf8(in), posix), QString::fromUtf8(out)) << in;
    EXPECT_EQ(fm_folder_text(QStringLiteral("\u3000 /data/x/ \t"), posix), "/data/x");
    EXPECT_EQ(fm_folder_text(QStringLiteral(" D:/a/ "), win), "D:\\a");
}

TEST(FmNameParts, ExtensionsAndFreeNames)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a.txt", "a (1).txt"},       {"README", "README (1)"}, {".gitignore", ".gitignore (1)"},
        {"a.tar.gz", "a.tar (1).gz"}, {"a.", "a (1)."},         {"..x", "..x (1)"}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(fm_numbered_name(QString::fromUtf8(in), 1), QString::fromUtf8(out)) << in;
}

class FmPasses : public ::testing::Test {
protected:
    QTemporaryDir tmp_;
    QString db() const { return tmp_.filePath("fm_scan.db"); }
    QString d(const QString& rel) const { return tmp_.filePath(rel); }
    void TearDown() override { set_disk_fault_hook({}); }
    QStringList scan_and_rename(const QString& folder)
    {
        _fm_build_index_db(db(), d(folder), fm_scan_modes()[3]);
        const FmPassResult r = _fm_rename_db_at(db());
        last_ = r.done;
        return names_in(d(folder));
    }
    qint64 last_ = 0;
};

TEST_F(FmPasses, RenameNumbersByPositionWithTheWidthOfTheFolder)
{
    for (int i = 0; i < 9; ++i)
        make_file(d(QStringLiteral("Trip/p%1.jpg").arg(i)));
    EXPECT_EQ(scan_and_rename("Trip"),
              QStringList({"Trip1.jpg", "Trip2.jpg", "Trip3.jpg", "Trip4.jpg", "Trip5.jpg", "Trip6.jpg", "Trip7.jpg",
                           "Trip8.jpg", "Trip9.jpg"}));
    EXPECT_EQ(last_, 9);
    make_file(d("Trip/x.png"));
    const QStringList ten = scan_and_rename("Trip");
    EXPECT_EQ(ten.first(), "Trip01.jpg");
    EXPECT_EQ(ten.last(), "Trip10.png");
    EXPECT_EQ(ten.size(), 10);
    // A rerun finds every name taken already and renames nothing.
    EXPECT_EQ(scan_and_rename("Trip"), ten);
    EXPECT_EQ(last_, 0);
}

TEST_F(FmPasses, RenameNeverReplacesAndTheRowsFollowTheDisk)
{
    make_file(d("x/a.txt"), "A");
    make_file(d("x/b.txt"), "B");
    make_file(d("x/x2.txt"), "X2");
    make_file(d("x/sub/c.tar.gz"), "C");
    // b.txt would become x2.txt, which is taken: it keeps its name.
    EXPECT_EQ(scan_and_rename("x"), QStringList({"b.txt", "sub", "x1.txt", "x3.txt"}));
    EXPECT_EQ(last_, 3);
    EXPECT_EQ(file_bytes(d("x/x1.txt")), "A");
    EXPECT_EQ(file_bytes(d("x/b.txt")), "B");
    EXPECT_EQ(file_bytes(d("x/x3.txt")), "X2");
    EXPECT_EQ(file_bytes(d("x/sub/sub1.gz")), "C");
    for (const Row& r : rows_of(db()))
        EXPECT_TRUE(QFileInfo::exists(r.path)) << r.path.toStdString();
}

TEST_F(FmPasses, AStoppedRenameCommitsWhatItDid)
{
    for (int i = 0; i < 6; ++i)
        make_file(d(QStringLiteral("s/f%1.txt").arg(i)));
    _fm_build_index_db(db(), d("s"), fm_scan_modes()[3]);
    int asked = 0;
    const FmPassResult r = _fm_rename_db_at(db(), [&] { return ++asked > 2; });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.done, 2);
    for (const Row& row : rows_of(db()))
        EXPECT_TRUE(QFileInfo::exists(row.path)) << row.path.toStdString();
}

TEST_F(FmPasses, AFailureOutsideSingleFilesSaysHowManyWereDone)
{
    SqliteConnection::open(db())->execute(QStringLiteral("CREATE TABLE other(x)"));
    try {
        _fm_rename_db_at(db());
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("重命名中断（此前已完成 0 个文件）：")) << e.what();
    }
}

TEST_F(FmPasses, CopyIsFlatNumbersTakenNamesAndSkipsItsOwnTarget)
{
    make_file(d("src/a.txt"), "top");
    make_file(d("src/one/a.txt"), "one");
    make_file(d("src/one/two/b.md"), "b");
    make_file(d("out/a.txt"), "old");
    _fm_build_index_db(db(), d("src"), fm_scan_modes()[3]);
    EXPECT_EQ(_fm_copy_db_at(db(), d("out")).done, 3);
    EXPECT_EQ(names_in(d("out")), QStringList({"a (1).txt", "a (2).txt", "a.txt", "b.md"}));
    EXPECT_EQ(file_bytes(d("out/a.txt")), "old");
    EXPECT_EQ(file_bytes(d("out/a (1).txt")), "top");
    EXPECT_EQ(QFileInfo(d("out/b.md")).lastModified(), QFileInfo(d("src/one/two/b.md")).lastModified());
    // Copying into the source's own folder skips the files already there.
    EXPECT_EQ(_fm_copy_db_at(db(), d("src")).done, 2);
    EXPECT_EQ(_fm_copy_db_at(db(), QString()).done, 0);
    EXPECT_EQ(_fm_copy_db_at(d("missing.db"), d("out")).done, 0);
}

TEST_F(FmPasses, AFailedCopyLeavesNoPartialFileAndTheOthersGoOn)
{
    make_file(d("src/a.txt"), QByteArray(3 << 20, 'a'));
    make_file(d("src/b.txt"), "b");
    _fm_build_index_db(db(), d("src"), fm_scan_modes()[3]);
    set_disk_fault_hook(
        [this](DiskOp op, const QString& path) { return op == DiskOp::CopyData && path == d("out/a.txt") ? EIO : 0; });
    EXPECT_EQ(_fm_copy_db_at(db(), d("out")).done, 1);
    EXPECT_EQ(names_in(d("out")), QStringList({"b.txt"}));
    // A stop during a long copy drops it with its temporary file.
    set_disk_fault_hook({});
    const FmPassResult stopped = _fm_copy_db_at(db(), d("out2"), [] { return true; });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_TRUE(names_in(d("out2")).isEmpty());
    EXPECT_EQ(file_bytes(d("src/a.txt")).size(), 3 << 20);
}

} // namespace
} // namespace brindle
