#include "file_extract/fm_batch_actions.h"

#include "file_extract/fm_paths.h"
#include "platform/folder_ops.h"
#include "platform/no_replace_rename.h"
#include "platform/portable_name.h"

namespace brindle {

qint64 FmBatchReport::count(FmItemOutcome::Status status) const
{
    qint64 n = 0;
    for (const FmItemOutcome& o : items)
        n += o.status == status;
    return n;
}

void FmBatchReport::add(QString item, FmItemOutcome::Status status, QString detail)
{
    items.push_back({std::move(item), status, std::move(detail)});
}

FmBatchReport fm_rename_listed(const std::vector<std::pair<QString, QString>>& pairs)
{
    using S = FmItemOutcome::Status;
    FmBatchReport report;
    for (const auto& [old_path, new_name] : pairs) {
        if (!old_path.startsWith(u'/')) {
            report.add(old_path, S::Skipped, QStringLiteral("不是完整路径"));
            continue;
        }
        if (!fm_lexists(old_path)) {
            report.add(old_path, S::Skipped, QStringLiteral("原路径不存在"));
            continue;
        }
        if (const QString problem = portable_name_problem(new_name); !problem.isEmpty()) {
            report.add(old_path, S::Skipped, problem);
            continue;
        }
        const QString dest = fm_join(fm_parent(old_path), new_name);
        if (fm_clean_abs(dest) == fm_clean_abs(old_path)) {
            report.add(old_path, S::Skipped, QStringLiteral("名称未变"));
            continue;
        }
        const NoReplaceRename done = rename_no_replace(old_path, dest);
        if (done.outcome == NoReplaceRename::Outcome::Renamed)
            report.add(old_path, S::Done, dest);
        else if (done.outcome == NoReplaceRename::Outcome::TargetExists)
            report.add(old_path, S::Skipped, QStringLiteral("目标已存在"));
        else
            report.add(old_path, S::Failed, done.error);
    }
    return report;
}

FmBatchReport fm_new_folders(const QString& src, const QStringList& names)
{
    using S = FmItemOutcome::Status;
    FmBatchReport report;
    for (const QString& name : names) {
        if (const QString problem = portable_name_problem(name); !problem.isEmpty()) {
            report.add(name, S::Skipped, problem);
            continue;
        }
        const QString path = fm_join(src, name);
        QString error;
        if (make_dirs(path, &error))
            report.add(name, S::Done, path);
        else
            report.add(name, S::Failed, error);
    }
    return report;
}

} // namespace brindle
