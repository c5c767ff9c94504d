// Check marks, the batch path list, open, reveal and the context menu.
#include "Calendar/filesearch/result_actions.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/safe_slot.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/core/widgets/zh_dialogs.h"
#include "Calendar/filesearch/file_op_line.h"
#include "Calendar/filesearch/result_actions_page.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/search_folder_lists.h"
#include "Calendar/winshell/shell_open.h"
#include "platform/byte_paths.h"
#include "platform/freedesktop_trash.h"

#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTimer>

#include <cerrno>
#include <sys/stat.h>
#include <utility>

namespace brindle {

namespace result_actions_detail {

constexpr int kCheckedSetBound = 20000;
constexpr int kOpenWithoutAsking = 10;
constexpr int kGoneNamesShown = 10;

const char* const kResultMenuSheet =
    "QMenu { background-color: #ffffff; color: #222222; border: 1px solid #cccccc; padding: 4px; }QMenu::item { "
    "padding: 5px 18px; }QMenu::item:selected { background-color: #e8f0ff; color: #000000; }";

// Nothing is there any more: a path whose folder went counts too (an
// unmounted disk), one that cannot be looked at for want of rights does not.
bool gone_from_disk(const QString& path)
{
    struct stat st { };
    return !lstat_path(path, &st) && (errno == ENOENT || errno == ENOTDIR);
}

QString shown_name(const QString& p)
{
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace result_actions_detail

using namespace result_actions_detail;

ResultActions::ResultActions(ResultActionsPage& page, QObject* parent)
    : QObject(parent), page_(page), file_ops_(new FileOpLine(this))
{
    connect(file_ops_, &FileOpLine::settled, this, &ResultActions::file_ops_settled);
    shell_open_ = [this](const QString& p) {
        _safe_shell_open(p, [self = QPointer<ResultActions>(this)](const QString& why) {
            if (self)
                self->_report_open_failure(why);
        });
    };
    reveal_ = [this](const QString& p) {
        _reveal_path(p, [self = QPointer<ResultActions>(this)](const QString& why) {
            if (self)
                ZhMessageBox::warning(self->dialog_parent(), QStringLiteral("打开目录"), why);
        });
    };
    trash_one_ = move_to_trash;
    prepare_trash_ = ensure_home_trash;
    gone_from_disk_ = gone_from_disk;
    run_menu_ = [](QMenu* menu, const QPoint& pos) { return menu->exec(pos); };
}

void ResultActions::wire(const QList<QPushButton*>& buttons)
{
    const QList<std::pair<QString, std::function<void()>>> actions = {
        {QStringLiteral("打开目录"), [this] { _reveal_selected_file(); }},
        {QStringLiteral("打开文件"), [this] { _open_selected_file(); }},
        {QStringLiteral("复制"), [this] { _clipboard_copy(false); }},
        {QStringLiteral("剪切"), [this] { _clipboard_copy(true); }},
        {QStringLiteral("删除"), [this] { _delete_selected(); }},
        {QStringLiteral("全选"), [this] { _select_all_results(); }},
        {QStringLiteral("清勾选"), [this] { _clear_checked_results(); }},
        {QStringLiteral("属性"), [this] { _show_file_properties(); }},
    };
    for (QPushButton* b : buttons)
        for (const auto& [text, act] : actions)
            if (b->text() == text) {
                b->setEnabled(true);
                connect(b, &QPushButton::clicked, this, safe_slot(QStringLiteral("ResultActions.") + text, act));
            }
    ResultTable* t = page_.result_table();
    if (!t)
        return;
    connect(t, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) { _on_result_item_changed(it); });
    connect(t, &QTableWidget::cellChanged, this,
            safe_slot(QStringLiteral("ResultActions._on_result_cell_changed"),
                      [this](int r, int c) { _on_result_cell_changed(r, c); }));
    connect(t, &QTableWidget::itemDoubleClicked, this,
            safe_slot(QStringLiteral("ResultActions._on_result_double_clicked"),
                      [this](QTableWidgetItem* it) { _on_result_double_clicked(it); }));
    connect(t, &ResultTable::picked_file_opened, this,
            safe_slot(QStringLiteral("ResultActions._open_selected_file"), [this] { _open_selected_file(); }));
    connect(t, &QWidget::customContextMenuRequested, this,
            safe_slot(QStringLiteral("ResultActions._fs_result_ctx_menu"),
                      [this](const QPoint& pos) { _fs_result_ctx_menu(pos); }));
}

bool ResultActions::file_ops_idle() const
{
    return file_ops_->idle();
}

QWidget* ResultActions::dialog_parent() const
{
    return page_.page_window();
}

void ResultActions::set_status(const QString& text) const
{
    page_.show_action_status(text);
}

void ResultActions::act_on_paths(const QStringList& picked, const QString& verb, const QString& title,
                                 const std::function<void(const QStringList&)>& act)
{
    if (picked.isEmpty()) {
        ZhMessageBox::information(dialog_parent(), QStringLiteral("提示"),
                                  QStringLiteral("请先选择要%1的文件或文件夹。").arg(verb));
        return;
    }
    // Looked at in the line of file operations: after a rename or a delete
    // posted before, and never on this thread, which a stalled disk would
    // hold for as long as it stalls.
    file_ops_->post([this, picked, verb, title, act, gone_from_disk = gone_from_disk_]() -> std::function<void()> {
        QStringList present;
        QStringList gone;
        for (const QString& p : picked)
            (gone_from_disk(p) ? gone : present) << p;
        return safe_slot(QStringLiteral("ResultActions.%1").arg(verb), [this, present, gone, verb, title, act] {
            report_gone(gone, verb, title);
            if (!present.isEmpty())
                act(present);
        });
    });
}

void ResultActions::report_gone(const QStringList& gone, const QString& verb, const QString& title) const
{
    if (gone.size() == 1) {
        ZhMessageBox::warning(dialog_parent(), title,
                              QStringLiteral("无法%1「%2」：该项目已不存在。").arg(verb, shown_name(gone.front())));
    } else if (!gone.isEmpty()) {
        QStringList names;
        for (const QString& p : gone.mid(0, kGoneNamesShown))
            names << QStringLiteral("「%1」").arg(shown_name(p));
        if (gone.size() > kGoneNamesShown)
            names << QStringLiteral("……");
        ZhMessageBox::warning(dialog_parent(), title,
                              QStringLiteral("无法%1其中 %2 个项目：它们已不存在。\n").arg(verb).arg(gone.size())
                                  + names.join(QLatin1Char('\n')));
    }
}

QStringList ResultActions::_selected_paths() const
{
    QStringList out;
    const ResultTable* t = page_.result_table();
    if (!t)
        return out;
    QSet<QString> taken;
    const auto take = [&](const QString& p) {
        if (!p.isEmpty() && !taken.contains(p)) {
            taken.insert(p);
            out << p;
        }
    };
    // Without check marks the rows are never visited: this runs on every
    // selection change.
    if (!page_.checked_paths().isEmpty()) {
        const int rows = t->rowCount();
        for (int r = 0; r < rows; ++r) {
            const QTableWidgetItem* it = t->item(r, 0);
            if (it && it->checkState() == Qt::Checked)
                take(it->data(Qt::UserRole).toString());
        }
    }
    // The files the user picked, wherever their rows are now: a pass over
    // the list may have moved or not yet put them back.
    for (const QString& p : t->picked_paths())
        take(p);
    return out;
}

void ResultActions::_on_result_item_changed(QTableWidgetItem* item)
{
    if (!item || item->column() != 0)
        return;
    const QString path = item->data(Qt::UserRole).toString();
    if (path.isEmpty())
        return;
    if (item->checkState() == Qt::Checked)
        page_.checked_paths().insert(_fs_path_key(path));
    else
        page_.checked_paths().remove(_fs_path_key(path));
    if (page_.checked_paths().size() > kCheckedSetBound)
        page_.checked_paths().clear();
    _refresh_checked_status();
}

void ResultActions::_refresh_checked_status()
{
    const qsizetype n = page_.checked_paths().size();
    set_status(n > 0 ? QStringLiteral("已勾选 %1 项 — 点右侧「打开文件 / 复制 / 剪切 / 删除」批量操作").arg(n)
                     : QStringLiteral("已取消全部勾选"));
}

void ResultActions::_clear_checked_results()
{
    ResultTable* t = page_.result_table();
    if (!t)
        return;
    page_.checked_paths().clear();
    set_all_check_marks(Qt::Unchecked);
    _refresh_checked_status();
}

void ResultActions::set_all_check_marks(Qt::CheckState state, const std::function<void(const QString&)>& on_path)
{
    ResultTable* t = page_.result_table();
    const int rows = t->rowCount();
    if (rows == 0)
        return;
    // One change for the whole column, not one the view handles per row.
    {
        const QSignalBlocker quiet_model(t->model());
        for (int r = 0; r < rows; ++r) {
            QTableWidgetItem* it = t->item(r, 0);
            if (!it)
                continue;
            if (it->checkState() != state)
                it->setCheckState(state);
            if (on_path)
                on_path(it->data(Qt::UserRole).toString());
        }
    }
    const bool was_blocked = t->blockSignals(true);
    emit t->model()->dataChanged(t->model()->index(0, 0), t->model()->index(rows - 1, 0), {Qt::CheckStateRole});
    t->blockSignals(was_blocked);
}

void ResultActions::_select_all_results()
{
    ResultTable* t = page_.result_table();
    if (!t || t->rowCount() == 0)
        return;
    const int rows = t->rowCount();
    int checked = 0;
    for (int r = 0; r < rows; ++r)
        if (const QTableWidgetItem* it = t->item(r, 0); it && it->checkState() == Qt::Checked)
            ++checked;
    const bool all_checked = checked >= rows;
    page_.checked_paths().clear();
    if (all_checked) {
        set_all_check_marks(Qt::Unchecked);
    } else {
        set_all_check_marks(Qt::Checked, [this](const QString& p) {
            if (!p.isEmpty())
                page_.checked_paths().insert(_fs_path_key(p));
        });
    }
    // The selection changes with signals blocked, so the preview stays put.
    const bool was_blocked = t->blockSignals(true);
    if (all_checked)
        t->clearSelection();
    else
        t->selectAll();
    t->blockSignals(was_blocked);
    t->viewport()->update();
    if (all_checked)
        set_status(QStringLiteral("已取消全部勾选"));
    else
        _refresh_checked_status();
}

void ResultActions::_open_selected_file()
{
    act_on_paths(_selected_paths(), QStringLiteral("打开"), QStringLiteral("打开文件"),
                 [this](const QStringList& paths) { open_paths(paths); });
}

void ResultActions::open_paths(const QStringList& paths)
{
    if (paths.size() > kOpenWithoutAsking
        && ZhMessageBox::question(dialog_parent(), QStringLiteral("批量打开"),
                                  QStringLiteral("已选 %1 项，将逐个用默认程序打开。确定继续吗？").arg(paths.size()),
                                  QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
        return;
    for (const QString& p : paths) {
        try {
            shell_open_(p);
        } catch (const std::exception& e) {
            _log_exc(QStringLiteral("ResultActions._open_selected_file"));
            _report_open_failure(QStringLiteral("无法打开「%1」：%2")
                                     .arg(p.mid(p.lastIndexOf(QLatin1Char('/')) + 1), QString::fromUtf8(e.what())));
        }
    }
}

void ResultActions::_report_open_failure(const QString& why)
{
    // The opens of one batch fail one by one: they share one box.
    open_failures_ << why;
    if (open_failures_.size() > 1)
        return;
    QTimer::singleShot(0, this, [this] {
        const QStringList lines = std::exchange(open_failures_, {});
        ZhMessageBox::warning(dialog_parent(), QStringLiteral("打开文件"), lines.join(QLatin1Char('\n')));
    });
}

void ResultActions::_reveal_selected_file()
{
    // Only the first path is shown: a later one gone is no reason to say so.
    act_on_paths(_selected_paths().mid(0, 1), QStringLiteral("定位"), QStringLiteral("打开目录"),
                 [this](const QStringList& first) { reveal_(first.first()); });
}

void ResultActions::_fs_result_ctx_menu(const QPoint& pos)
{
    ResultTable* t = page_.result_table();
    if (!t)
        return;
    const QModelIndex index = t->indexAt(pos);
    if (index.isValid() && t->selectionModel() && !t->selectionModel()->isRowSelected(index.row(), QModelIndex()))
        t->selectRow(index.row());
    if (_selected_paths().isEmpty())
        return;
    auto* menu = new QMenu;
    set_widget_style_sheet(menu, QString::fromUtf8(kResultMenuSheet));
    QAction* open = menu->addAction(QStringLiteral("打开"));
    QAction* locate = menu->addAction(QStringLiteral("打开所在目录并定位"));
    menu->addSeparator();
    QAction* copy = menu->addAction(QStringLiteral("复制"));
    QAction* cut = menu->addAction(QStringLiteral("剪切"));
    QAction* trash = menu->addAction(QStringLiteral("删除"));
    menu->addSeparator();
    QAction* props = menu->addAction(QStringLiteral("属性"));
    QAction* chosen = nullptr;
    try {
        chosen = run_menu_(menu, t->viewport()->mapToGlobal(pos));
    } catch (...) {
        menu->deleteLater();
        throw;
    }
    menu->deleteLater();
    if (chosen == open)
        _open_selected_file();
    else if (chosen == locate)
        _reveal_selected_file();
    else if (chosen == copy)
        _clipboard_copy(false);
    else if (chosen == cut)
        _clipboard_copy(true);
    else if (chosen == trash)
        _delete_selected();
    else if (chosen == props)
        _show_file_properties();
}

} // namespace brindle

#include "moc_result_actions.cpp"
