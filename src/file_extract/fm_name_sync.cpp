#include "file_extract/fm_name_sync.h"

#include "platform/byte_paths.h"
#include "platform/no_replace_rename.h"
#include "platform/os_error_text.h"

#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace brindle {

FmNameSyncOps FmNameSyncOps::host()
{
    FmNameSyncOps ops;
    ops.look_up = [](const QString& path) {
        struct stat st { };
        return lstat_path(path, &st) ? 0 : errno; // from the folder: any length
    };
    ops.rename = rename_no_replace;
    return ops;
}

std::optional<QString> fm_clean_file_name(const QString& typed_name)
{
    QString name = typed_name;
    name.remove(u'/');
    name.remove(u'\\');
    if (name.isEmpty() || name == u"." || name == u"..")
        return std::nullopt;
    for (const QChar ch : QStringLiteral(":*?\"<>|"))
        if (name.contains(ch))
            return std::nullopt;
    return name;
}

FmNameSyncResult fm_sync_name(const QString& old_path, const QString& typed_name, const PathPolicy& policy,
                              const FmNameSyncOps& ops)
{
    FmNameSyncResult out;
    if (old_path.isEmpty())
        return out;
    const QString old_name = old_path.mid(old_path.lastIndexOf(policy.separator()) + 1);
    const int looked_up = policy.is_absolute(old_path) ? ops.look_up(old_path) : ENOENT;
    const bool on_disk = looked_up == 0;
    // Only a path that names nothing is missing; one that cannot be looked at
    // may well hold the file.
    const bool missing = looked_up == ENOENT || looked_up == ENOTDIR;
    const auto fail = [&](const QString& reason, const QString& new_name) {
        out.failure = reason;
        out.old_name = old_name;
        out.new_name = new_name;
        out.path_writeback.reset();
        out.name_writeback.reset();
        if (!missing)
            out.name_writeback = old_name;
    };
    const std::optional<QString> name = fm_clean_file_name(typed_name);
    if (!name) {
        out.status = QStringLiteral("文件名含非法字符，未重命名原文件。");
        // A cleared name asks for no rename: the cell stays empty.
        if (!typed_name.isEmpty())
            fail(QStringLiteral("文件名含非法字符"), typed_name);
        return out;
    }
    if (*name != typed_name)
        out.name_writeback = *name;
    const QString folder = policy.parent_of(old_path);
    const QString new_path = folder.isEmpty() ? *name : policy.join_dir_name(folder, *name);
    const bool absolute = policy.is_absolute(old_path);
    if (absolute ? policy.normalise(new_path) == policy.normalise(old_path)
                 : QFileInfo(new_path).absoluteFilePath() == QFileInfo(old_path).absoluteFilePath())
        return out;
    const QString list_only = QStringLiteral("原文件不存在，仅更新列表路径为：%1").arg(*name);
    if (missing) {
        out.path_writeback = new_path;
        out.status = list_only;
        return out;
    }
    if (!on_disk) {
        const QString why = QStringLiteral("无法访问原文件（%1）").arg(os_error_text(looked_up));
        out.status = QStringLiteral("重命名失败，未改名：%1").arg(why);
        fail(why, *name);
        return out;
    }
    const NoReplaceRename done = ops.rename(old_path, new_path);
    switch (done.outcome) {
    case NoReplaceRename::Outcome::Renamed:
        out.path_writeback = new_path;
        out.status = QStringLiteral("已重命名：%1 → %2").arg(old_name, *name);
        break;
    case NoReplaceRename::Outcome::TargetExists:
        out.status = QStringLiteral("目标已存在，未覆盖：%1").arg(*name);
        fail(QStringLiteral("目标已存在"), *name);
        break;
    case NoReplaceRename::Outcome::Failed:
        // The file keeps its name, so the row keeps its path.
        out.status = QStringLiteral("重命名失败，未改名：%1").arg(done.error);
        fail(done.error, *name);
        break;
    }
    return out;
}

} // namespace brindle
