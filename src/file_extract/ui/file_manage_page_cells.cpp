// The grid's cell actions on the page: opening a row from its "查看" link,
// renaming a file when its name is edited, clearing the list, and the
// repaint that keeps the row and column bands on the selection.
#include "file_extract/ui/file_manage_page.h"

#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/search_support/path_policy.h"
#include "file_extract/fm_link_hit.h"
#include "file_extract/fm_name_sync.h"
#include "file_extract/fm_run_actions.h"
#include "file_extract/fm_table_model.h"
#include "file_extract/ui/fm_table_view.h"
#include "platform/byte_paths.h"

#include <QCursor>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>

namespace brindle {

void FileManagePage::_fm_cell_clicked(int row, int col)
{
    if (col != FMTableModel::LINK_COL)
        return;
    const QString text = ui_.fm_model->cell(row, col).trimmed();
    if (text.isEmpty())
        return;
    const QPoint global = host_.cursor_pos ? host_.cursor_pos() : QCursor::pos();
    const QPoint pos = ui_.fm_grid->viewport()->mapFromGlobal(global);
    const QRect cell = ui_.fm_grid->visualRect(ui_.fm_model->index(row, col));
    const QRect box = QFontMetrics(ui_.fm_model->link_font()).boundingRect(text);
    if (!fm_link_hit(pos, cell, box.size()))
        return;
    const QString path = ui_.fm_model->path_of(row);
    // By the disk's bytes: a name that is not UTF-8 or a path past PATH_MAX
    // is there too, and the open says itself why it cannot take one.
    if (path.isEmpty() || !path_exists(path) || !host_.shell_open)
        return;
    try {
        host_.shell_open(path);
    } catch (const std::exception& e) {
        ZhMessageBox::warning(window(), QStringLiteral("提示"),
                              QStringLiteral("无法打开：") + QString::fromUtf8(e.what()));
    }
}

void FileManagePage::_fm_on_name_edited(const QModelIndex& top_left)
{
    if (top_left.column() != 1 || fm_syncing_)
        return;
    const int row = top_left.row();
    if (row < 0 || row >= ui_.fm_model->rowCount())
        return;
    const QString typed = ui_.fm_model->cell(row, 1).trimmed();
    const QString old_path = ui_.fm_model->cell(row, 0).trimmed();
    if (old_path.isEmpty())
        return;
    const FmNameSyncResult result = fm_sync_name(old_path, typed, PathPolicy::current());
    if (result.name_writeback) {
        Syncing syncing(fm_syncing_);
        ui_.fm_model->set_cell(row, 1, *result.name_writeback);
    }
    if (result.path_writeback) {
        Syncing syncing(fm_syncing_);
        ui_.fm_model->set_cell(row, 0, *result.path_writeback);
    }
    if (result.failure.isEmpty()) {
        ui_.fm_model->unmark_row(row);
    } else {
        ui_.fm_model->mark_row(
            row, QStringLiteral("未重命名：%1 → %2（%3）").arg(result.old_name, result.new_name, result.failure));
    }
    if (cell_writes_report_) {
        if (!result.failure.isEmpty())
            cell_writes_report_->add_failure(result.old_name, result.new_name, result.failure);
        else if (result.path_writeback)
            cell_writes_report_->add_done();
    }
    if (!result.status.isEmpty())
        ui_.fm_status->setText(result.status);
}

void FileManagePage::_fm_on_names_changed(const QModelIndex& top_left, const QModelIndex& bottom_right,
                                          const QList<int>& roles)
{
    if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole) && !roles.contains(Qt::EditRole))
        return; // a font or a mark, not a text
    if (top_left.column() != 1 || bottom_right.row() == top_left.row()) {
        _fm_on_name_edited(top_left);
        return;
    }
    const bool own_report = !cell_writes_report_;
    if (own_report)
        _fm_cell_writes_began();
    for (int r = top_left.row(); r <= bottom_right.row(); ++r)
        _fm_on_name_edited(ui_.fm_model->index(r, 1));
    if (own_report)
        _fm_cell_writes_ended();
}

void FileManagePage::_fm_cell_writes_began()
{
    cell_writes_report_.emplace();
}

void FileManagePage::_fm_cell_writes_ended()
{
    const std::optional<FmRenameReport> report = std::exchange(cell_writes_report_, std::nullopt);
    if (!report || report->total() < 2)
        return; // a single row keeps its own message
    QString text = QStringLiteral("重命名 %1 行：成功 %2 个").arg(report->total()).arg(report->done());
    if (report->failed() > 0)
        text += QStringLiteral("，") + report->failures_text();
    ui_.fm_status->setText(text + QStringLiteral("。"));
}

void FileManagePage::_fm_clear_grid()
{
    run_actions_->stop_fill();
    ui_.fm_model->clear_all();
    ui_.fm_model->setRowCount(20);
    run_actions_->forget_loaded_content();
    run_actions_->close_and_delete_db();
    ui_.fm_grid->viewport()->update();
    ui_.fm_status->setText(QStringLiteral("列表已清空"));
}

void FileManagePage::_fm_highlight_changed()
{
    if (ui_.fm_grid)
        ui_.fm_grid->viewport()->update();
}

} // namespace brindle
