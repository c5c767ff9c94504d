// The causes of a failed index read or write, as the user reads them: by
// SQLite's primary code, also when the error carries an extended one.
#include "Calendar/core/data_paths.h"
#include "Calendar/core/sqlite_connection.h"
#include "search/index_failure_text.h"
#include "support/own_disk.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <stdexcept>

namespace brindle {
namespace {

std::exception_ptr sqlite_error(int code, const char* message)
{
    return std::make_exception_ptr(SqliteError(code, message));
}

TEST(IndexFailureCause, SaysTheCauseInWords)
{
    const struct {
        std::exception_ptr error;
        const char* cause;
    } cases[] = {
        {sqlite_error(SQLITE_FULL, "database or disk is full"), "磁盘空间不足"},
        {sqlite_error(SQLITE_IOERR_WRITE, "disk I/O error"), "磁盘读写出错"},
        {sqlite_error(SQLITE_IOERR_SHMSIZE, "disk I/O error"), "磁盘空间不足"},
        {sqlite_error(SQLITE_READONLY_DIRECTORY, "attempt to write a readonly database"), "索引文件只读，无法写入"},
        {sqlite_error(SQLITE_CORRUPT, "database disk image is malformed"), "索引文件已损坏"},
        {sqlite_error(SQLITE_BUSY_SNAPSHOT, "database is locked"), "索引文件正被占用"},
        {sqlite_error(SQLITE_CONSTRAINT_TRIGGER, "refused"), "索引记录冲突"},
        {sqlite_error(SQLITE_ERROR, "no such table: files"), "索引数据库出错（no such table: files）"},
        {std::make_exception_ptr(std::runtime_error("失败了")), "失败了"},
        {std::make_exception_ptr(42), "未知错误"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index_failure_cause(c.error), QString::fromUtf8(c.cause));
}

// A file that cannot be opened, one without the right to it and one that is
// read-only are three causes, and a read names what it could not do.
TEST(IndexFailureCause, NamesWhatFailedApartForReadsAndWrites)
{
    const struct {
        int code;
        const char* read;
        const char* write;
    } cases[] = {
        {SQLITE_CANTOPEN, "索引文件无法打开或已不存在", "索引文件无法创建或打开"},
        {SQLITE_CANTOPEN_ISDIR, "索引文件无法打开或已不存在", "索引文件无法创建或打开"},
        {SQLITE_PERM, "没有读取索引文件的权限", "没有写入索引文件的权限"},
        {SQLITE_READONLY, "索引文件只读，无法写入", "索引文件只读，无法写入"},
        {SQLITE_FULL, "磁盘空间不足", "磁盘空间不足"},
    };
    for (const auto& c : cases) {
        const std::exception_ptr error = sqlite_error(c.code, "refused");
        EXPECT_EQ(index_failure_cause(error, IndexAccess::read), QString::fromUtf8(c.read)) << c.code;
        EXPECT_EQ(index_failure_cause(error, IndexAccess::write), QString::fromUtf8(c.write)) << c.code;
        EXPECT_EQ(index_failure_cause(error), QString::fromUtf8(c.write)) << c.code;
    }
}

// On an index folder mounted read-only every way a write is refused there
// is said as the disk being read-only; reads and a full disk keep theirs.
TEST(IndexFailureCause, AWriteOnAReadOnlyIndexDiskSaysTheDiskIsReadOnly)
{
    QTemporaryDir data;
    set_data_dir_override(data.path());
    const std::shared_ptr<void> restore(nullptr, [](void*) { set_data_dir_override(QString()); });
    ASSERT_TRUE(QDir().mkpath(file_index_dir()));
    const test::OwnDisk disk(file_index_dir());
    if (!disk.mounted())
        GTEST_SKIP() << "this process may not mount a file system of its own";
    ASSERT_TRUE(disk.remount(QStringLiteral("ro")));
    const QString read_only = QStringLiteral("索引所在磁盘为只读");
    for (const int code : {SQLITE_READONLY, SQLITE_CANTOPEN, SQLITE_PERM, SQLITE_IOERR_WRITE}) {
        const std::exception_ptr error = sqlite_error(code, "refused");
        EXPECT_EQ(index_failure_cause(error, IndexAccess::write), read_only) << code;
        EXPECT_NE(index_failure_cause(error, IndexAccess::read), read_only) << code;
    }
    EXPECT_EQ(index_failure_cause(sqlite_error(SQLITE_FULL, "full")), QStringLiteral("磁盘空间不足"));
}

TEST(IndexFailureCause, OnlyADamagedFileCountsAsDamage)
{
    EXPECT_TRUE(index_failure_is_damage(sqlite_error(SQLITE_CORRUPT_INDEX, "malformed")));
    EXPECT_TRUE(index_failure_is_damage(sqlite_error(SQLITE_NOTADB, "file is not a database")));
    EXPECT_FALSE(index_failure_is_damage(sqlite_error(SQLITE_FULL, "full")));
    EXPECT_FALSE(index_failure_is_damage(std::make_exception_ptr(std::runtime_error("x"))));
}

} // namespace
} // namespace brindle
