// The four grid-driven disk actions of the page: they read the grid and
// the path fields, run their engine and report the counts in the status
// line. They run on the GUI thread, as the page's other actions do.
#include "file_extract/ui/fm_run_controller.h"

#include "Calendar/core/widgets/zh_dialogs.h"
#include "file_extract/ui/file_manage_page.h"
#include "file_extract/fm_batch_actions.h"
#include "file_extract/fm_folder_text.h"
#include "file_extract/fm_rename_report.h"
#include "file_extract/fm_table_model.h"
#include "file_extract/ui/file_manage_page.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSet>

namespace brindle {

namespace fm_run_controller_batch_detail {

QString valid_source(const QLineEdit* edit)
{
    const QString src = fm_folder_text(edit->text());
    return !src.isEmpty() && QFileInfo(src).isDir() ? src : QString();
}

} // namespace fm_run_controller_batch_detail

QStringList FmRunController::column0_list() const
{
    QStringList out;
    QSet<QString> taken;
    const FMTableModel* model = page_.widgets().fm_model;
    for (int r = 0; model && r < model->rowCount(); ++r) {
        const QString text = model->cell(r, 0).trimmed();
        if (!text.isEmpty() && !taken.contains(text)) {
            taken.insert(text);
            out << text;
        }
    }
    return out;
}

void FmRunController::warn(const QString& text) const
{
    ZhMessageBox::warning(dialog_parent(), QStringLiteral("提示"), text);
}

QString FmRunController::source_or_warn() const
{
    const QString src = fm_run_controller_batch_detail::valid_source(page_.widgets().fm_src_edit);
    if (src.isEmpty())
        warn(QStringLiteral("请先填写有效的「原文件路径」（源文件夹）。"));
    return src;
}

void FmRunController::_fm_rename_items()
{
    const FMTableModel* model = page_.widgets().fm_model;
    if (!model)
        return;
    std::vector<std::pair<QString, QString>> pairs;
    std::vector<int> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        const QString old_path = model->cell(r, 0).trimmed();
        const QString new_name = model->cell(r, 1).trimmed();
        if (!old_path.isEmpty() && !new_name.isEmpty()) {
            pairs.emplace_back(old_path, new_name);
            rows.push_back(r);
        }
    }
    if (pairs.empty()) {
        warn(QStringLiteral("请在「路径/关键字」列填完整路径，「文件名/新文件名」列填新名称。"));
        return;
    }
    const FmBatchReport report = fm_rename_listed(pairs);
    const FmRenameReport failures = show_rename_outcomes(rows, pairs, report);
    QString text = QStringLiteral("重命名完成：成功 %1 / 共 %2 个。")
                       .arg(report.count(FmItemOutcome::Status::Done))
                       .arg(pairs.size());
    if (failures.failed() > 0)
        text += failures.failures_text() + QStringLiteral("。");
    page_.widgets().fm_status->setText(text);
}

// A renamed row takes its new path; a row that was not renamed shows the
// name its file still has, is marked with the reason, and is counted.
FmRenameReport FmRunController::show_rename_outcomes(const std::vector<int>& rows,
                                                     const std::vector<std::pair<QString, QString>>& pairs,
                                                     const FmBatchReport& report) const
{
    FMTableModel* model = page_.widgets().fm_model;
    FmRenameReport failures;
    for (std::size_t i = 0; i < report.items.size() && i < rows.size(); ++i) {
        const FmItemOutcome& item = report.items[i];
        const auto& [old_path, new_name] = pairs[i];
        const int row = rows[i];
        const QString old_name = QFileInfo(old_path).fileName();
        if (item.status == FmItemOutcome::Status::Done) {
            failures.add_done();
            model->set_cell(row, 0, item.detail);
            model->unmark_row(row);
            continue;
        }
        if (item.detail == QStringLiteral("名称未变"))
            continue;
        failures.add_failure(old_name, new_name, item.detail);
        if (QFileInfo::exists(old_path) && old_path.startsWith(u'/'))
            model->set_cell(row, 1, old_name);
        model->mark_row(row, QStringLiteral("未重命名：%1 → %2（%3）").arg(old_name, new_name, item.detail));
    }
    return failures;
}

void FmRunController::_fm_copy_by_keywords()
{
    const QString src = source_or_warn();
    if (src.isEmpty())
        return;
    const QString dst = fm_folder_text(page_.widgets().fm_dst_edit->text());
    if (dst.isEmpty()) {
        warn(QStringLiteral("请先在「新文件路径」填写目标文件夹。"));
        return;
    }
    if (!page_.widgets().fm_model)
        return;
    const QStringList keywords = column0_list();
    if (keywords.isEmpty()) {
        warn(QStringLiteral("请在列表第一列（路径/关键字）填入至少一个关键字。"));
        return;
    }
    const FmKeywordFolders folders = fm_make_keyword_folders(dst, keywords);
    if (!folders.error.isEmpty()) {
        warn(folders.error);
        return;
    }
    page_.widgets().fm_status->setText(QStringLiteral("正在按 %1 个关键字复制文件...").arg(keywords.size()));
    page_.widgets().fm_status->repaint();
    const FmBatchReport report = fm_copy_matches(src, folders.dirs);
    page_.widgets().fm_status->setText(QStringLiteral("复制完成：匹配复制 %1 个文件，失败 %2 个，关键字 %3 个。")
                                           .arg(report.count(FmItemOutcome::Status::Done))
                                           .arg(report.count(FmItemOutcome::Status::Failed))
                                           .arg(keywords.size()));
}

void FmRunController::_fm_new_folders()
{
    const QString src = source_or_warn();
    if (src.isEmpty())
        return;
    if (!page_.widgets().fm_model)
        return;
    const QStringList names = column0_list();
    if (names.isEmpty()) {
        warn(QStringLiteral("请在列表第一列（路径/关键字）填入要新建的文件夹名。"));
        return;
    }
    const FmBatchReport report = fm_new_folders(src, names);
    page_.widgets().fm_status->setText(QStringLiteral("新建文件夹完成：成功 %1 / 共 %2 个。")
                                           .arg(report.count(FmItemOutcome::Status::Done))
                                           .arg(names.size()));
}

void FmRunController::_fm_move_up()
{
    if (!page_.widgets().fm_model)
        return;
    const QStringList folders = column0_list();
    if (folders.isEmpty()) {
        warn(QStringLiteral("请在列表第一列（路径/关键字）填入要处理的文件夹路径。"));
        return;
    }
    const FmMoveUpReport report = fm_move_up(folders);
    page_.widgets().fm_status->setText(
        QStringLiteral("文件上移完成：移动 %1 个文件，删除空文件夹 %2 个。").arg(report.moved).arg(report.removed));
}

} // namespace brindle
