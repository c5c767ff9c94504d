#include "platform/os_error_text.h"

#include <cerrno>

namespace brindle {

QString os_error_text(int err)
{
    switch (err) {
    case ENOENT:
        return QStringLiteral("文件或文件夹不存在");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有权限");
    case EEXIST:
        return QStringLiteral("已存在同名的项目");
    case ENOTDIR:
        return QStringLiteral("路径中有一段不是文件夹");
    case EISDIR:
        return QStringLiteral("这是一个文件夹");
    case ENOTEMPTY:
        return QStringLiteral("文件夹不是空的");
    case ENAMETOOLONG:
        return QStringLiteral("名称过长（每段名称最多 255 字节）");
    case EROFS:
        return QStringLiteral("只读文件系统");
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    case EDQUOT:
        return QStringLiteral("超出磁盘配额");
    case EXDEV:
        return QStringLiteral("不在同一个磁盘上");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("正被占用");
    case EINVAL:
        return QStringLiteral("名称或操作无效");
    case ELOOP:
        return QStringLiteral("符号链接层数过多");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("打开的文件过多");
    case ENOMEM:
        return QStringLiteral("内存不足");
    case EFBIG:
        return QStringLiteral("文件过大");
    default:
        return QStringLiteral("系统错误（错误码 %1）").arg(err);
    }
}

} // namespace brindle
