// The picked files of the result list: the user's selection kept by path
// through the page's own passes, and input that would land on a frozen
// picture of rows that have moved.
#include "Calendar/filesearch/result_table.h"

#include "Calendar/filesearch/search_folder_lists.h"

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <utility>
#include <vector>

namespace brindle {

namespace result_table_pick_detail {

// Marks the handling of one of the user's own events.
class UserInput {
public:
    explicit UserInput(bool& flag) : flag_(flag) { flag_ = true; }
    ~UserInput() { flag_ = false; }
    UserInput(const UserInput&) = delete;
    UserInput& operator=(const UserInput&) = delete;

private:
    bool& flag_;
};

} // namespace result_table_pick_detail

using namespace result_table_pick_detail;

void ResultTable::take_pick_from_selection()
{
    QStringList paths;
    QSet<QString> taken; // a whole selected row gives its path once per cell
    for (const QTableWidgetItem* it : selectedItems()) {
        const QString p = it->data(Qt::UserRole).toString();
        if (p.isEmpty())
            continue;
        const QString key = _fs_path_key(p);
        if (!taken.contains(key)) {
            taken.insert(key);
            paths << p;
        }
    }
    picked_ = paths;
    picked_current_.reset();
    if (const QTableWidgetItem* cur = item(currentRow(), 0)) {
        const QString p = cur->data(Qt::UserRole).toString();
        if (!p.isEmpty())
            picked_current_ = _fs_path_key(p);
    }
    if (currentColumn() >= 0)
        picked_column_ = currentColumn();
}

void ResultTable::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    QTableWidget::selectionChanged(selected, deselected);
    // Within a pass only the user's own clicks and keys change the pick.
    if (!restoring_pick_ && (!pick_held_ || user_input_))
        take_pick_from_selection();
}

void ResultTable::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableWidget::currentChanged(current, previous);
    if (!restoring_pick_ && (!pick_held_ || user_input_))
        take_pick_from_selection();
}

void ResultTable::forget_pick()
{
    picked_.clear();
    picked_current_.reset();
    picked_column_ = 0;
    pick_held_ = true;
}

QSet<QString> ResultTable::select_picked_rows()
{
    QSet<QString> want;
    for (const QString& p : picked_)
        want.insert(_fs_path_key(p));
    QSet<QString> shown;
    std::vector<int> hits;
    int cur_r = -1;
    for (int r = 0; r < rowCount() && !want.isEmpty(); ++r) {
        const QTableWidgetItem* name = item(r, 0);
        const QString p = name ? name->data(Qt::UserRole).toString() : QString();
        if (p.isEmpty())
            continue;
        const QString key = _fs_path_key(p);
        if (!want.contains(key))
            continue;
        hits.push_back(r);
        shown.insert(key);
        if (picked_current_ && *picked_current_ == key)
            cur_r = r;
    }
    restoring_pick_ = true;
    QItemSelectionModel* sel = selectionModel();
    const int ncol = std::max(0, columnCount() - 1);
    // Rows the pick does not hold are never left selected beside it.
    bool foreign = false;
    for (const QModelIndex& row : sel->selectedRows())
        if (const QTableWidgetItem* it = item(row.row(), 0);
            !it || !shown.contains(_fs_path_key(it->data(Qt::UserRole).toString())))
            foreign = true;
    if (foreign)
        sel->clearSelection();
    if (!hits.empty()) {
        setCurrentCell(cur_r >= 0 ? cur_r : hits.front(), std::clamp(picked_column_, 0, ncol));
        // One selection change for all the rows (runs of neighbours as one
        // range): each change has the preview read the whole selection again.
        QItemSelection keep;
        const QAbstractItemModel* m = model();
        for (std::size_t i = 0; i < hits.size();) {
            std::size_t j = i;
            while (j + 1 < hits.size() && hits[j + 1] == hits[j] + 1)
                ++j;
            keep.select(m->index(hits[i], 0), m->index(hits[j], ncol));
            i = j + 1;
        }
        sel->select(keep, QItemSelectionModel::Select);
    }
    restoring_pick_ = false;
    return shown;
}

void ResultTable::restore_pick()
{
    if (!pick_held_)
        return;
    const QSet<QString> shown = select_picked_rows();
    QStringList kept;
    for (const QString& p : picked_)
        if (shown.contains(_fs_path_key(p)))
            kept << p;
    picked_ = kept;
    if (picked_current_ && !shown.contains(*picked_current_))
        picked_current_.reset();
    pick_held_ = false;
}

void ResultTable::rename_picked(const QString& old_path, const QString& new_path)
{
    const QString old_key = _fs_path_key(old_path);
    for (QString& p : picked_)
        if (_fs_path_key(p) == old_key)
            p = new_path;
    if (picked_current_ && *picked_current_ == old_key)
        picked_current_ = _fs_path_key(new_path);
}

bool ResultTable::drop_input_while_frozen()
{
    if (!suppress_updates_)
        return false;
    thaw_updates();
    select_picked_rows();
    return true;
}

bool ResultTable::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        if (drop_input_while_frozen()) {
            dropped_press_ = true;
            return true;
        }
        break;
    case QEvent::ContextMenu:
        if (dropped_press_ || drop_input_while_frozen())
            return true;
        break;
    case QEvent::MouseButtonRelease:
        if (std::exchange(dropped_press_, false))
            return true;
        break;
    default:
        break;
    }
    return QTableWidget::viewportEvent(event);
}

void ResultTable::mouseMoveEvent(QMouseEvent* event)
{
    if (dropped_press_)
        return;
    const UserInput users(user_input_);
    QTableWidget::mouseMoveEvent(event);
}

void ResultTable::keyPressEvent(QKeyEvent* event)
{
    if (drop_input_while_frozen()) {
        event->accept();
        return;
    }
    const UserInput users(user_input_);
    QTableWidget::keyPressEvent(event);
}

} // namespace brindle
