// Clipboard copy and cut, delete to the trash and the properties box.
#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/filesearch/file_op_line.h"
#include "Calendar/filesearch/index_edit_reply.h"
#include "Calendar/filesearch/result_actions_page.h"
#include "Calendar/filesearch/preview_pane.h"
#include "Calendar/filesearch/result_actions.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_folder_lists.h"
#include "Calendar/search_support/path_policy.h"
#include "Calendar/search_support/size_time_text.h"
#include "platform/byte_paths.h"
#include "platform/file_clipboard_data.h"
#include "platform/freedesktop_trash.h"
#include "platform/os_error_text.h"
#include "search/file_index_store.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace brindle {

namespace result_actions_files_detail {

// The form a deleted path and a row path are compared in.
QString deleted_form(const QString& path)
{
    const PathPolicy& policy = PathPolicy::current();
    const QString norm = policy.normalise(path);
    return policy.case_fold(norm.isEmpty() ? path : norm);
}

bool under_or_at(const QString& key, const QString& top, QChar sep)
{
    return key == top
        || (key.startsWith(top) && key.size() > top.size() && (top.endsWith(sep) || key[top.size()] == sep));
}

std::optional<double> stat_seconds(const struct statx_timestamp& ts)
{
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

} // namespace result_actions_files_detail

using namespace result_actions_files_detail;

bool ResultActions::_copy_files_to_clipboard(const QStringList& paths, bool cut)
{
    QStringList absolute;
    for (const QString& p : paths)
        if (!p.isEmpty())
            absolute << QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(p));
    if (absolute.isEmpty())
        return false;
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard)
        return false;
    clipboard->setMimeData(make_file_clipboard_data(absolute, cut));
    return true;
}

void ResultActions::_clipboard_copy(bool cut)
{
    const QString act = cut ? QStringLiteral("剪切") : QStringLiteral("复制");
    act_on_paths(_selected_paths(), act, act, [this, act, cut](const QStringList& paths) {
        if (_copy_files_to_clipboard(paths, cut))
            set_status(QStringLiteral("已%1 %2 个项目，可粘贴到资源管理器或文件管理工具").arg(act).arg(paths.size()));
        else
            ZhMessageBox::warning(dialog_parent(), QStringLiteral("提示"),
                                  QStringLiteral("%1到系统剪贴板失败。").arg(act));
    });
}

void ResultActions::_delete_selected()
{
    act_on_paths(_selected_paths(), QStringLiteral("删除"), QStringLiteral("删除"),
                 [this](const QStringList& paths) { delete_paths(paths); });
}

void ResultActions::delete_paths(const QStringList& paths)
{
    // One item is named, so the user sees which file goes.
    QString question = QStringLiteral("确定将 %1 个项目放入回收站吗？").arg(paths.size());
    if (paths.size() == 1)
        question += QLatin1Char('\n') + paths.first();
    if (ZhMessageBox::question(dialog_parent(), QStringLiteral("确认删除"), question,
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        != QMessageBox::Yes)
        return;
    // The moves wait their turn in the page's line of file operations, off
    // this thread. Without its folders the trash would take the items into
    // the working folder: nothing moves then, and the rows stay. Path by
    // path: what reached the trash leaves the index, the rows and the
    // checked set; what did not stays, and nothing is ever deleted for good
    // instead.
    file_ops_->post([this, paths, prepare = prepare_trash_, trash = trash_one_]() -> std::function<void()> {
        try {
            if (const QString problem = prepare(); !problem.isEmpty())
                return [this, problem] { ZhMessageBox::warning(dialog_parent(), QStringLiteral("提示"), problem); };
            QStringList gone;
            int first_error = 0;
            QString first_failed;
            for (const QString& p : paths) {
                const int error = trash(p);
                if (error == 0) {
                    gone << p;
                } else if (first_error == 0) {
                    first_error = error;
                    first_failed = p;
                }
            }
            return [this, paths, gone, first_error, first_failed] {
                finish_delete(paths, gone, first_error, first_failed);
            };
        } catch (const std::exception& e) {
            return [this, why = QString::fromLocal8Bit(e.what())] {
                ZhMessageBox::warning(dialog_parent(), QStringLiteral("提示"), QStringLiteral("删除失败: ") + why);
            };
        }
    });
}

void ResultActions::finish_delete(const QStringList& paths, const QStringList& gone, int first_error,
                                  const QString& first_failed)
{
    try {
        if (!gone.isEmpty()) {
            const int removed_rows = _fs_drop_deleted_rows(gone);
            const QString line =
                QStringLiteral("已删除 %1 项，结果已更新（列表移除 %2 行）").arg(gone.size()).arg(removed_rows);
            try {
                const QChar sep = PathPolicy::current().separator();
                QStringList tops;
                for (const QString& p : gone)
                    tops << deleted_form(p);
                QSet<QString> kept;
                for (const QString& key : std::as_const(page_.checked_paths())) {
                    bool hit = false;
                    for (const QString& top : tops)
                        hit = hit || under_or_at(key, top, sep);
                    if (!hit)
                        kept.insert(key);
                }
                page_.checked_paths() = kept;
            } catch (...) {
                _log_exc(QStringLiteral("_delete_selected.sync_sets"));
            }
            _refresh_checked_status();
            // The rows went with signals blocked: the preview must not keep
            // showing what is now in the trash.
            page_.refresh_preview();
            set_status(line);
            // The items are in the trash; the index drops them in turn, off
            // this thread, and the search runs again once it has. Where it
            // refuses, a search would list them again: the line says the next
            // one builds the index anew.
            if (FileIndexStore* index = page_.file_index())
                index->post_removal(gone,
                                    reply_on(this, QStringLiteral("_delete_selected.remove_index"),
                                             [this, gone, line](const FileIndexStore::EditOutcome& outcome) {
                                                 if (!outcome.failure) {
                                                     page_.search_again();
                                                     return;
                                                 }
                                                 set_status(line + page_.index_edit_failed(gone, outcome.failure));
                                             }));
        }
        if (first_error != 0) {
            const int failed = int(paths.size() - gone.size());
            // The number first, as the shell's own report gives it; the cause after.
            QString text = QStringLiteral("删除失败，错误码: %1（「%2」：%3）")
                               .arg(first_error)
                               .arg(first_failed.mid(first_failed.lastIndexOf(QLatin1Char('/')) + 1),
                                    trash_error_text(first_error));
            if (failed > 1)
                text += QStringLiteral("\n另有 %1 项也未能放入回收站。").arg(failed - 1);
            ZhMessageBox::warning(dialog_parent(), QStringLiteral("提示"), text);
        }
    } catch (const std::exception& e) {
        ZhMessageBox::warning(dialog_parent(), QStringLiteral("提示"),
                              QStringLiteral("删除失败: ") + QString::fromLocal8Bit(e.what()));
    }
}

int ResultActions::_fs_drop_deleted_rows(const QStringList& paths)
{
    ResultTable* t = page_.result_table();
    if (!t || paths.isEmpty())
        return 0;
    const QChar sep = PathPolicy::current().separator();
    QStringList tops;
    for (const QString& p : paths)
        tops << deleted_form(p);
    int removed = 0;
    const bool was_blocked = t->blockSignals(true);
    for (int r = t->rowCount() - 1; r >= 0; --r) {
        const QTableWidgetItem* it = t->item(r, 0);
        const QString full = it ? it->data(Qt::UserRole).toString() : QString();
        if (full.isEmpty())
            continue;
        const QString key = deleted_form(full);
        bool hit = false;
        for (const QString& top : tops)
            hit = hit || under_or_at(key, top, sep);
        if (!hit)
            continue;
        for (int c = 0; c < t->columnCount(); ++c) {
            delete t->takeItem(r, c);
            t->removeCellWidget(r, c);
        }
        t->removeRow(r);
        ++removed;
    }
    t->blockSignals(was_blocked);
    return removed;
}

QString ResultActions::_file_properties_text(const QString& p)
{
    struct statx st { };
    if (!statx_path(p, STATX_BASIC_STATS | STATX_BTIME, &st))
        return QStringLiteral("无法读取属性: ") + os_error_text(errno);
    const bool is_dir = S_ISDIR(st.stx_mode);
    const qsizetype cut = std::max(p.lastIndexOf(QLatin1Char('/')), p.lastIndexOf(QLatin1Char('\\')));
    // A folder's own entry size says nothing about its contents.
    const std::int64_t size = is_dir ? 0 : std::int64_t(st.stx_size);
    const std::optional<double> born =
        (st.stx_mask & STATX_BTIME) ? stat_seconds(st.stx_btime) : std::optional<double>();
    return QStringLiteral("名称: ") + p.mid(cut + 1) + QStringLiteral("\n路径: ") + p + QStringLiteral("\n类型: ")
        + (is_dir ? QStringLiteral("文件夹") : QStringLiteral("文件")) + QStringLiteral("\n大小: ") + _format_size(size)
        + QStringLiteral("\n修改时间: ") + _format_mtime(stat_seconds(st.stx_mtime)) + QStringLiteral("\n创建时间: ")
        + _format_mtime(born) + QStringLiteral("\n访问时间: ") + _format_mtime(stat_seconds(st.stx_atime));
}

void ResultActions::_show_file_properties()
{
    const QStringList paths = _selected_paths();
    if (paths.isEmpty()) {
        ZhMessageBox::information(dialog_parent(), QStringLiteral("属性"), QStringLiteral("请先选择文件或文件夹"));
        return;
    }
    // Read in the line of file operations, as the other actions look at the disk.
    file_ops_->post([this, path = paths.first()]() -> std::function<void()> {
        return [this, text = _file_properties_text(path)] {
            ZhMessageBox::information(dialog_parent(), QStringLiteral("属性"), text);
        };
    });
}

} // namespace brindle
