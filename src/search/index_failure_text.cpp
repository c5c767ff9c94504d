#include "search/index_failure_text.h"

#include "Calendar/core/data_paths.h"
#include "Calendar/core/sqlite_connection.h"
#include "search/index_mount.h"

#include <sqlite3.h>

namespace brindle {
namespace {

bool full_disk(const SqliteError& error)
{
    // The shared-memory file beside a log that cannot grow: a full disk too.
    return (error.code() & 0xff) == SQLITE_FULL || error.code() == SQLITE_IOERR_SHMSIZE;
}

// What a read-only mount gives a writer: the file opened read-only, its log
// or shared-memory file not made, or the write itself refused.
bool refused_as_on_read_only_disk(const SqliteError& error)
{
    switch (error.code() & 0xff) {
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_IOERR:
        return true;
    default:
        return false;
    }
}

QString sqlite_cause(const SqliteError& error, IndexAccess access)
{
    const bool reading = access == IndexAccess::read;
    if (full_disk(error))
        return QStringLiteral("磁盘空间不足");
    if (!reading && refused_as_on_read_only_disk(error) && folder_on_read_only_mount(file_index_dir()))
        return index_read_only_cause();
    switch (error.code() & 0xff) {
    case SQLITE_READONLY:
        return QStringLiteral("索引文件只读，无法写入");
    case SQLITE_PERM:
        return reading ? QStringLiteral("没有读取索引文件的权限") : QStringLiteral("没有写入索引文件的权限");
    case SQLITE_CANTOPEN:
        return reading ? QStringLiteral("索引文件无法打开或已不存在") : QStringLiteral("索引文件无法创建或打开");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("索引文件已损坏");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("索引文件正被占用");
    case SQLITE_IOERR:
        return QStringLiteral("磁盘读写出错");
    case SQLITE_CONSTRAINT:
        return QStringLiteral("索引记录冲突");
    default:
        return QStringLiteral("索引数据库出错（%1）").arg(QString::fromUtf8(error.what()));
    }
}

} // namespace

QString index_read_only_cause()
{
    return QStringLiteral("索引所在磁盘为只读");
}

QString index_failure_cause(const std::exception_ptr& error, IndexAccess access)
{
    try {
        std::rethrow_exception(error);
    } catch (const SqliteError& e) {
        return sqlite_cause(e, access);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("未知错误");
    }
}

bool index_failure_is_damage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SqliteError& e) {
        const int primary = e.code() & 0xff;
        return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
    } catch (...) {
        return false;
    }
}

bool index_failure_is_full_disk(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SqliteError& e) {
        return full_disk(e);
    } catch (...) {
        return false;
    }
}

} // namespace brindle
