#include "search/index_paths.h"
#include "search/index_schema.h"
#include "search/index_test_support.h"
#include "Calendar/core/sqlite_connection.h"
#include "Calendar/search_support/search_constants.h"
#include "search/file_filter_query.h"

#include <QFileInfo>

using namespace brindle;
using brindle::test::build_by_listing;
using brindle::test::indexed_paths;
using brindle::test::IndexFixture;

TEST(IndexPaths, WindowsFormKeysPartitionsAndFiles)
{
    PathPolicy::set_current(std::make_shared<PathPolicy>(PathForm::Windows));
    set_data_dir_override(QStringLiteral("/data"));
    const struct {
        const char* root;
        const char* key;
        const char* partition;
        const char* file;
    } cases[] = {
        {"C:/Data/", "c:\\data", "C:", "fs_C_.db"},
        {"C:\\", "c:\\", "C:", "fs_C_.db"},
        {"c:/x", "c:\\x", "c:", "fs_C_.db"}, // one file for C: and c:
        {"D:\\Foo Bar\\", "d:\\foo bar", "D:", "fs_D_.db"},
        {"\\\\srv\\share\\d", "\\\\srv\\share\\d", "\\\\srv\\share", "fs___srv_share.db"},
        {"relative\\dir", "relative\\dir", "root", "fs_root.db"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileIndexStore::_key(QString::fromUtf8(c.root)), QString::fromUtf8(c.key)) << c.root;
        EXPECT_EQ(FileIndexStore::_partition(QString::fromUtf8(c.root)), QString::fromUtf8(c.partition)) << c.root;
        EXPECT_EQ(FileIndexStore::_db_path(FileIndexStore::_partition(QString::fromUtf8(c.root))),
                  QStringLiteral("/data/fsidx/") + QString::fromUtf8(c.file))
            << c.root;
    }
    set_data_dir_override(QString());
    PathPolicy::set_current(nullptr);
}

TEST(IndexPaths, PosixFormUsesMountPoints)
{
    const std::vector<MountEntry> table = {{QStringLiteral("/"), QStringLiteral("ext4"), QStringLiteral("/dev/a")},
                                           {QStringLiteral("/home"), QStringLiteral("xfs"), QStringLiteral("/dev/b")}};
    PathPolicy::set_current(std::make_shared<PathPolicy>(
        PathForm::Posix, [](const QString&) { return true; }, [table] { return table; }));
    set_data_dir_override(QStringLiteral("/data"));
    EXPECT_EQ(FileIndexStore::_key(QStringLiteral("/home/Me//Docs/")), QStringLiteral("/home/Me/Docs"));
    EXPECT_EQ(FileIndexStore::_partition(QStringLiteral("/home/Me")), QStringLiteral("/home"));
    EXPECT_EQ(FileIndexStore::_partition(QStringLiteral("/homework")), QStringLiteral("/"));
    EXPECT_EQ(FileIndexStore::_partition(QStringLiteral("rel")), QStringLiteral("root"));
    EXPECT_EQ(FileIndexStore::_db_path(QStringLiteral("/home")), QStringLiteral("/data/fsidx/fs__home.db"));
    EXPECT_EQ(FileIndexStore::_db_path(QStringLiteral("/")), QStringLiteral("/data/fsidx/fs__.db"));
    // One file per mount point; names of letters, digits and "/" stay as they were.
    const struct {
        const char* partition;
        const char* file;
    } names[] = {
        {"/mnt/a/b", "fs__mnt_a_b.db"},
        {"/mnt/a_b", "fs__mnt_a-5fb.db"},
        {"/mnt/a-b", "fs__mnt_a-2db.db"},
        {"/media/me/My Disk", "fs__media_me_My-20Disk.db"},
        {"/mnt/\u76d8", "fs__mnt_-e7-9b-98.db"},
        {"/mnt/a\\b", "fs__mnt_a-5cb.db"},
        {"root", "fs_root.db"},
    };
    QSet<QString> files;
    for (const auto& n : names) {
        const QString file = FileIndexStore::_db_path(QString::fromUtf8(n.partition));
        EXPECT_EQ(file, QStringLiteral("/data/fsidx/") + QString::fromUtf8(n.file)) << n.partition;
        files.insert(file);
    }
    EXPECT_EQ(files.size(), qsizetype(std::size(names)));
    set_data_dir_override(QString());
    PathPolicy::set_current(nullptr);
}

TEST_F(IndexFixture, WriteConnectionSetsUpTheFileAsDecided)
{
    make_dir(QStringLiteral("a"));
    write_file(QStringLiteral("a/b.txt"));
    const QString root = tree_path();
    build_by_listing(*store_, root);
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    EXPECT_EQ(sqlite_cli(db, QStringLiteral("PRAGMA user_version")), QStringLiteral("2"));
    EXPECT_EQ(sqlite_cli(db, QStringLiteral("PRAGMA page_size")), QStringLiteral("8192"));
    EXPECT_EQ(sqlite_cli(db, QStringLiteral("PRAGMA journal_mode")), QStringLiteral("wal"));
    EXPECT_EQ(sqlite_cli(db, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(sqlite_cli(db,
                         QStringLiteral("SELECT group_concat(name, ',') FROM (SELECT name FROM sqlite_master "
                                        "WHERE type='index' AND name NOT LIKE 'sqlite_%' ORDER BY name)")),
              QStringLiteral("ix_files_kind,ux_dirs,ux_files"));
    EXPECT_EQ(_sqlite_user_version_fast(db).value_or(99), 2u);
}

// A file as an older version left it, with an index of the folders or of
// the names beside the unique one: the first writer drops it, and every row
// and search stays as it was.
TEST_F(IndexFixture, AnIndexFromBeforeThatServesNoQueryGoesAtTheFirstWriteAndTheRowsStay)
{
    for (const char* file : {"a/b.txt", "a/c/d.txt", "e.txt"})
        write_file(QString::fromLatin1(file));
    const QString root = tree_path();
    build_by_listing(*store_, root);
    const QStringList before = indexed_paths(*store_, root);
    ASSERT_EQ(before.size(), 5);
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    const struct {
        const char* name;
        const char* make;
    } old_indexes[] = {
        {"ix_files_dir", "CREATE INDEX ix_files_dir ON files(dir)"},
        {"ix_files_name", "CREATE INDEX ix_files_name ON files(name)"},
    };
    for (const auto& old : old_indexes) {
        SCOPED_TRACE(old.name);
        store_.reset();
        sqlite_cli(db, QString::fromLatin1(old.make));
        const QString is_there =
            QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name='%1'").arg(QLatin1String(old.name));
        ASSERT_EQ(sqlite_cli(db, is_there), QStringLiteral("1"));

        store_ = std::make_unique<FileIndexStore>();
        IndexConn conn = store_->write_conn(root);
        EXPECT_EQ(conn->scalar(is_there)->toLongLong(), 0);
        EXPECT_EQ(conn->scalar(QStringLiteral("PRAGMA integrity_check"))->toString(), QStringLiteral("ok"));
        conn.reset();
        EXPECT_EQ(indexed_paths(*store_, root), before);
        EXPECT_EQ(store_->count_files(root), 5);
    }
}

// The kind index leaves out the files of no kind, which no search filters
// on: a file from before that indexes every row gets it made anew at the
// first writer, and each kind the page filters on is still read through it.
TEST_F(IndexFixture, TheKindIndexHoldsOnlyTheKindsASearchFiltersOn)
{
    for (const char* file : {"a/b.txt", "a/p.png", "a/c/d.doc", "e.pdf", "f.txt"})
        write_file(QString::fromLatin1(file));
    const QString root = tree_path();
    build_by_listing(*store_, root);
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    store_.reset();
    sqlite_cli(db, QStringLiteral("DROP INDEX ix_files_kind; CREATE INDEX ix_files_kind ON files(root_id, kind)"));

    store_ = std::make_unique<FileIndexStore>();
    IndexConn conn = store_->write_conn(root);
    EXPECT_EQ(conn->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name='ix_files_kind'"))->toString(),
              QString::fromLatin1(index_kind_files_sql()).remove(QStringLiteral("IF NOT EXISTS ")));
    // Which rows the index holds, read from the index alone.
    EXPECT_EQ(
        conn->scalar(QStringLiteral("SELECT count(*) FROM files INDEXED BY ix_files_kind WHERE kind<>0"))->toLongLong(),
        5); // the folders a and a/c, the image, the document and the PDF
    for (const std::optional<int> kind : FILE_TYPE_KIND) {
        if (!kind)
            continue;
        SCOPED_TRACE(*kind);
        QString plan;
        SqliteQuery q = conn->query(QStringLiteral("EXPLAIN QUERY PLAN SELECT count(*) FROM files f "
                                                   "WHERE f.root_id=? AND ")
                                        + kind_filter_sql(QStringLiteral("f.kind"), *kind),
                                    {1, *kind});
        while (q.next())
            plan += q.text(3);
        EXPECT_TRUE(plan.contains(QStringLiteral("ix_files_kind"))) << plan.toStdString();
    }
    conn.reset();
    const struct {
        int kind;
        qint64 count;
    } counts[] = {{KIND_FOLDER, 2}, {KIND_IMAGE, 1}, {KIND_WORD, 1}, {KIND_PDF, 1}, {KIND_VIDEO, 0}, {KIND_OTHER, 2}};
    for (const auto& c : counts) {
        EXPECT_EQ(store_->count_files(root, c.kind), c.count) << c.kind;
        qint64 listed = 0;
        for (FileFilterQuery q = store_->iter_filter(root, {}, c.kind); q.next();)
            ++listed;
        EXPECT_EQ(listed, c.count) << c.kind;
    }
    EXPECT_EQ(store_->count_files(root), 7);
}

// A writer's open reads nothing of the file through a descriptor of its
// own: closing one would let go of the locks every connection of the
// process holds on the file, and another process that opened and closed it
// meanwhile would take the last one's part and delete the log under them.
TEST_F(IndexFixture, OpeningAWriterKeepsTheLocksTheOtherConnectionsHold)
{
    write_file(QStringLiteral("a.txt"));
    const QString root = tree_path();
    build_by_listing(*store_, root);
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    IndexConn reader = store_->read_conn(root);
    ASSERT_EQ(reader->scalar(QStringLiteral("SELECT count(*) FROM files"))->toLongLong(), 1);
    IndexConn writer = store_->write_conn(root);
    EXPECT_TRUE(index_schema_in_place(*writer)); // so the open wrote nothing
    EXPECT_EQ(sqlite_cli(db, QStringLiteral("SELECT count(*) FROM files")), QStringLiteral("1"));
    EXPECT_TRUE(QFileInfo::exists(db + QStringLiteral("-wal")));
    EXPECT_TRUE(QFileInfo::exists(db + QStringLiteral("-shm")));
    // What the writer commits, the reader and a new connection read.
    writer->execute(QStringLiteral("UPDATE files SET size=4242"));
    writer->commit();
    EXPECT_EQ(reader->scalar(QStringLiteral("SELECT size FROM files"))->toLongLong(), 4242);
    writer.reset();
    reader.reset();
    EXPECT_EQ(sqlite_cli(db, QStringLiteral("SELECT size FROM files")), QStringLiteral("4242"));
}

TEST_F(IndexFixture, LegacyCleanupKeepsOnlyCurrentDatabases)
{
    store_.reset();
    const QString dir = file_index_dir();
    auto put = [&](const QString& name, const QByteArray& data) {
        QFile f(dir + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    };
    auto make_db = [&](const QString& name, int version) {
        auto c = SqliteConnection::open(dir + QLatin1Char('/') + name);
        c->execute(QStringLiteral("CREATE TABLE t(x)"));
        c->execute(QStringLiteral("PRAGMA user_version=%1").arg(version));
    };
    put(QStringLiteral("fs_C_.db"), {});
    put(QStringLiteral("fs_C_.db-wal"), "w");
    put(QStringLiteral("fs_C_.db-shm"), "s");
    put(QStringLiteral("fs_D_.db"), QByteArray(200, 'z'));
    make_db(QStringLiteral("fs_E_.db"), 3);
    make_db(QStringLiteral("fs_F_.db"), 2);
    for (const char* keep : {"FS_C_.DB", "fs_G_.db-wal", "notes.txt", "META.JSON"})
        put(QString::fromLatin1(keep), "k");
    put(QStringLiteral("old.fidx"), "o");
    put(QStringLiteral("meta.json"), "{}");
    store_ = std::make_unique<FileIndexStore>();
    QStringList left = QDir(dir).entryList(QDir::Files);
    left.sort();
    EXPECT_EQ(left,
              QStringList({QStringLiteral("FS_C_.DB"), QStringLiteral("META.JSON"), QStringLiteral("fs_F_.db"),
                           QStringLiteral("fs_G_.db-wal"), QStringLiteral("notes.txt")}));
}

TEST_F(IndexFixture, DamagedDatabasesAreSetAsideAndBuiltAnew)
{
    for (int i = 0; i < 2000; ++i)
        write_file(QStringLiteral("d%1/file%2.txt").arg(i % 40).arg(i));
    const QString root = tree_path();
    const QString db = FileIndexStore::_db_path(FileIndexStore::_partition(root));
    const auto built_and_closed = [&] {
        store_ = std::make_unique<FileIndexStore>();
        build_by_listing(*store_, root);
        ASSERT_TRUE(store_->cache_valid(root, true));
        store_.reset();
        ASSERT_FALSE(QFile::exists(db + QStringLiteral("-wal")));
    };

    // Cut to half its size: the header still names the current version.
    built_and_closed();
    {
        QFile f(db);
        ASSERT_TRUE(f.resize(QFileInfo(db).size() / 2));
    }
    EXPECT_EQ(_sqlite_user_version_fast(db).value_or(0), 2u);
    EXPECT_TRUE(_sqlite_file_truncated(db));
    store_ = std::make_unique<FileIndexStore>();
    EXPECT_FALSE(QFile::exists(db));
    EXPECT_FALSE(store_->cache_valid(root, true));

    // A damaged page inside a file of the full length: found when read.
    built_and_closed();
    EXPECT_FALSE(_sqlite_file_truncated(db));
    const qint64 page =
        sqlite_cli(db, QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name='roots'")).toLongLong();
    ASSERT_GT(page, 1);
    {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek((page - 1) * 8192);
        f.write(QByteArray(8192, '\xa5'));
    }
    store_ = std::make_unique<FileIndexStore>();
    ASSERT_TRUE(QFile::exists(db));
    store_->mark_ready_mem(root, true);
    EXPECT_FALSE(store_->cache_valid(root, true));
    EXPECT_FALSE(QFile::exists(db));
    EXPECT_FALSE(store_->is_ready(root));
    // The next build makes a sound file in its place.
    build_by_listing(*store_, root);
    EXPECT_TRUE(store_->cache_valid(root, true));
    EXPECT_EQ(sqlite_cli(db, QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}
