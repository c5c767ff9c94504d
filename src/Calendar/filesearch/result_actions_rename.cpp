// Rename in place: a committed edit of a name cell renames the item on disk
// without ever replacing another, moves its index record and updates the row.
#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/filesearch/file_search_constants.h"
#include "Calendar/filesearch/index_edit_reply.h"
#include "Calendar/filesearch/result_actions_page.h"
#include "Calendar/filesearch/preview_pane.h"
#include "Calendar/filesearch/result_actions.h"
#include "Calendar/filesearch/result_table.h"
#include "platform/byte_paths.h"
#include "platform/no_replace_rename.h"
#include "search/file_index_store.h"

#include <QLabel>

namespace brindle {

namespace result_actions_rename_detail {

// The folder part and the last name of a path as the index spells it;
// plain text, so that a name holding undecodable bytes keeps them.
std::pair<QString, QString> split_last(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return {QString(), path};
    return {slash == 0 ? QStringLiteral("/") : path.left(slash), path.mid(slash + 1)};
}

QString joined(const QString& dir, const QString& name)
{
    if (dir.isEmpty())
        return name;
    return dir.endsWith(QLatin1Char('/')) ? dir + name : dir + QLatin1Char('/') + name;
}

} // namespace result_actions_rename_detail

using namespace result_actions_rename_detail;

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
    const std::pair<QString, QString> parts = split_last(old_path);
    const QString& folder = parts.first;
    const QString& old_name = parts.second;
    QWidget* parent = dialog_parent();
    // The row must never show a name the file does not have.
    if (!path_exists(old_path)) {
        ZhMessageBox::warning(parent, QStringLiteral("重命名失败"),
                              QStringLiteral("「%1」已不在原处（被移走或删除），未重命名。").arg(old_name));
        restore_cell_text(cell, old_name);
        return;
    }
    if (new_name == old_name)
        return;
    if (_rename_name_refused(new_name)) {
        ZhMessageBox::warning(parent, QStringLiteral("重命名失败"),
                              QStringLiteral("名称不能为空，不能是 . 或 ..，也不能含有 / 或 \\。"));
        restore_cell_text(cell, old_name);
        return;
    }
    const QString new_path = joined(folder, new_name);
    const auto clash = [&] {
        ZhMessageBox::warning(parent, QStringLiteral("重命名"), QStringLiteral("已存在同名文件，未重命名。"));
        restore_cell_text(cell, old_name);
    };
    if (path_exists(new_path)) {
        clash();
        return;
    }
    const NoReplaceRename done = rename_no_replace(old_path, new_path);
    if (done.outcome == NoReplaceRename::Outcome::TargetExists) {
        clash();
        return;
    }
    if (done.outcome != NoReplaceRename::Outcome::Renamed) {
        ZhMessageBox::warning(parent, QStringLiteral("重命名失败"), done.error); // the system's reason alone
        restore_cell_text(cell, old_name);
        return;
    }
    renaming_guard_ = true;
    try {
        cell->setText(new_name);
        cell->setData(SORT_ROLE, new_name);
        cell->setData(Qt::UserRole, new_path);
        cell->setToolTip(new_path);
        t->rename_picked(old_path, new_path);
        page_.row_renamed(old_path, new_path);
    } catch (...) {
        renaming_guard_ = false;
        throw;
    }
    renaming_guard_ = false;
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

} // namespace brindle
