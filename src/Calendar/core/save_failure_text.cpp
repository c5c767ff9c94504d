#include "Calendar/core/save_failure_text.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/file_too_large_error.h"
#include "platform/os_error_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace brindle {

QString write_error_cause(int error_number)
{
    switch (error_number) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("磁盘空间不足");
    case EROFS:
        return QStringLiteral("数据文件夹只读");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入数据文件夹的权限");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("数据文件夹不存在");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    default:
        return os_error_text(error_number);
    }
}

QString write_failure_cause(const FileWriteError& error)
{
    if (const auto* too_large = dynamic_cast<const FileTooLargeError*>(&error))
        return QStringLiteral("数据将超过 %1 MB 的上限").arg(FileTooLargeError::megabytes_text(too_large->max_bytes()));
    return write_error_cause(error.error_number());
}

QString data_folder_write_problem(const QString& folder)
{
    const QString probe = QDir(folder).filePath(QStringLiteral(".write_probe"));
    try {
        // A block's worth: on a full disk an empty file may still be made.
        write_file_atomic(probe, QByteArray(4096, '\0'));
    } catch (const FileWriteError& error) {
        return QStringLiteral("数据文件夹无法写入（%1）：\n%"
                              "2\n本次新增或修改的任务、提醒和设置都无法保存。请腾出磁盘空间或检查文件夹权限。")
            .arg(write_error_cause(error.error_number()), QDir::toNativeSeparators(folder));
    }
    QFile::remove(probe);
    return {};
}

QString save_failure_text(const std::exception& error)
{
    if (const auto* write = dynamic_cast<const FileWriteError*>(&error)) {
        return QStringLiteral("保存失败：%1，%2 未能写入，刚才的修改没有保存。")
            .arg(write_failure_cause(*write), QFileInfo(write->path()).fileName());
    }
    return QStringLiteral("保存失败：%1").arg(QString::fromUtf8(error.what()));
}

} // namespace brindle
