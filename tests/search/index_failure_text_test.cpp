// The causes of a failed index read or write, as the user reads them: by
// SQLite's primary code, also when the error carries an extended one.
#include "Calendar/core/sqlite_connection.h"
#include "search/index_failure_text.h"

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
        {sqlite_error(SQLITE_READONLY_DIRECTORY, "attempt to write a readonly database"), "索引文件无法写入"},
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

} // namespace
} // namespace brindle
