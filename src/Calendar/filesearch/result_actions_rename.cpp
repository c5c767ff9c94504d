// Rename in place: a committed edit of a name cell renames the item on disk
// without ever replacing another, moves its index record and updates the row.
#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/filesearch/file_op_line.h"
#include "Calendar/filesearch/file_search_constants.h"
#include "Calendar/filesearch/index_edit_reply.h"
#include "Calendar/filesearch/result_actions_page.h"
#include "Calendar/filesearch/preview_pane.h"
#include "Calendar/filesearch/rename_on_disk.h"
#include "Calendar/filesearch/result_actions.h"
#include "Calendar/filesearch/result_table.h"
#include "search/file_index_store.h"

#include <QLabel>

namespace brindle {

bool _rename_name_refused(const QString& name)
{
    return name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'));
}

void ResultActions::_on_result_double_clicked(QTableWidgetItem* item)
{
    if (!item)
        return;
    if (item->column() == 0) {
        if (ResultTable* t = page_.result_table())
            t->editItem(item);
        return;
    }
    _open_selected_file();
}

void ResultActions::restore_cell_text(QTableWidgetItem* cell, const QString& text)
{
    renaming_guard_ = true;
    try {
        cell->setText(text);
    } catch (...) {
        renaming_guard_ = false;
        throw;
    }
    renaming_guard_ = false;
}

void ResultActions::_on_result_cell_changed(int row, int col)
{
    ResultTable* t = page_.result_table();
    if (col != 0 || renaming_guard_ || !t)
        return;
    QTableWidgetItem* cell = t->item(row, 0);
    if (!cell || cell->text() == cell->data(SORT_ROLE).toString())
        return;
    const QString old_path = cell->data(Qt::UserRole).toString();
    const QString new_name = cell->text().trimmed();
    if (old_path.isEmpty())
        return;
    const QString old_name = old_path.mid(old_path.lastIndexOf(QLatin1Char('/')) + 1);
    // The row must never show a name the file does not have: it shows the
    // old one until the disk has renamed the item, which happens in the
    // page's line of file operations, off this thread.
    restore_cell_text(cell, old_name);
    file_ops_->post([this, row, old_path, old_name, new_name]() -> std::function<void()> {
        const RenameOnDisk done = rename_on_disk(old_path, new_name);
        return
            [this, row, old_path, old_name, new_name, done] { finish_rename(row, old_path, old_name, new_name, done); };
    });
}

void ResultActions::finish_rename(int row, const QString& old_path, const QString& old_name, const QString& new_name,
                                  const RenameOnDisk& done)
{
    using Outcome = RenameOnDisk::Outcome;
    QWidget* parent = dialog_parent();
    switch (done.outcome) {
    case Outcome::Gone:
        ZhMessageBox::warning(parent, QStringLiteral("重命名失败"),
                              QStringLiteral("「%1」已不在原处（被移走或删除），未重命名。").arg(old_name));
        return;
    case Outcome::Same:
        return;
    case Outcome::Refused:
        ZhMessageBox::warning(parent, QStringLiteral("重命名失败"),
                              QStringLiteral("名称不能为空，不能是 . 或 ..，也不能含有 / 或 \\。"));
        return;
    case Outcome::Clash:
        ZhMessageBox::warning(parent, QStringLiteral("重命名"), QStringLiteral("已存在同名文件，未重命名。"));
        return;
    case Outcome::Failed:
        ZhMessageBox::warning(parent, QStringLiteral("重命名失败"), done.error); // the system's reason alone
        return;
    case Outcome::Renamed:
        break;
    }
    const QString& new_path = done.new_path;
    if (ResultTable* t = page_.result_table()) {
        renaming_guard_ = true;
        try {
            // The rows may have moved while the disk worked.
            if (QTableWidgetItem* cell = row_of_path(*t, row, old_path)) {
                cell->setText(new_name);
                cell->setData(SORT_ROLE, new_name);
                cell->setData(Qt::UserRole, new_path);
                cell->setToolTip(new_path);
            }
            t->rename_picked(old_path, new_path);
            page_.row_renamed(old_path, new_path);
        } catch (...) {
            renaming_guard_ = false;
            throw;
        }
        renaming_guard_ = false;
    }
    // The file is renamed; the index takes it in turn, off this thread, and
    // the line says more only if it refuses.
    if (FileIndexStore* index = page_.file_index())
        index->post_rename(old_path, new_path,
                           reply_on(this, QStringLiteral("_on_result_cell_changed.rename_index"),
                                    [this, old_path, new_name](const FileIndexStore::EditOutcome& outcome) {
                                        if (!outcome.failure)
                                            return;
                                        set_status(QStringLiteral("已重命名：") + new_name
                                                   + page_.index_edit_failed({old_path}, outcome.failure));
                                    }));
    set_status(QStringLiteral("已重命名：") + new_name);
    // The cell changed without a selection change: the preview still shows
    // the old path.
    page_.refresh_preview();
}

QTableWidgetItem* ResultActions::row_of_path(ResultTable& t, int row, const QString& path)
{
    const auto holds = [&](int r) {
        const QTableWidgetItem* it = t.item(r, 0);
        return it && it->data(Qt::UserRole).toString() == path;
    };
    if (holds(row))
        return t.item(row, 0);
    for (int r = 0; r < t.rowCount(); ++r)
        if (holds(r))
            return t.item(r, 0);
    return nullptr;
}

} // namespace brindle
