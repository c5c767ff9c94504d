// The picked files of the result list: the user's selection kept by path
// through the page's own passes, and input that would land on a frozen
// picture of rows that have moved.
#include "Calendar/filesearch/result_table.h"

#include "Calendar/filesearch/search_folder_lists.h"

#include <QCoreApplication>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <memory>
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
    std::optional<QString> current;
    if (const QTableWidgetItem* cur = item(currentRow(), 0)) {
        const QString p = cur->data(Qt::UserRole).toString();
        if (!p.isEmpty())
            current = _fs_path_key(p);
    }
    if (currentColumn() >= 0)
        picked_column_ = currentColumn();
    set_pick(paths, current);
}

void ResultTable::set_pick(const QStringList& paths, std::optional<QString> current)
{
    picked_current_ = std::move(current);
    // The editor waited for belonged to a file no longer picked.
    if (edit_when_listed_ && picked_current_ != edit_when_listed_) {
        const QString lost = *std::exchange(edit_when_listed_, std::nullopt);
        if (!std::exchange(keys_for_editor_, {}).empty())
            emit name_edit_lost(lost);
    }
    if (paths == picked_)
        return;
    picked_ = paths;
    emit pick_changed();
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
    picked_column_ = 0;
    pick_held_ = true;
    set_pick({}, std::nullopt);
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
    // A new current cell would close the name editor; its row keeps the pick.
    if (editing_name())
        return shown;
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
    pick_held_ = false;
    set_pick(kept, picked_current_ && shown.contains(*picked_current_) ? picked_current_ : std::nullopt);
    open_edit_when_listed();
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

void ResultTable::paintEvent(QPaintEvent* event)
{
    QTableWidget::paintEvent(event);
    painted_rows_.clear();
    const int height = viewport()->height();
    for (int r = std::max(0, rowAt(0)); r >= 0 && r < rowCount(); ++r) {
        const int top = rowViewportPosition(r);
        if (top >= height)
            break;
        if (isRowHidden(r))
            continue;
        const QTableWidgetItem* name = item(r, 0);
        painted_rows_.push_back({top, top + rowHeight(r), name ? name->data(Qt::UserRole).toString() : QString()});
    }
}

QString ResultTable::painted_path_at(int y) const
{
    for (const PaintedRow& row : painted_rows_)
        if (y >= row.top && y < row.bottom)
            return row.path;
    return {};
}

bool ResultTable::press_on_painted_picture(const QMouseEvent& press)
{
    const QPoint at = press.position().toPoint();
    const QString shown = painted_path_at(at.y());
    if (suppress_updates_)
        thaw_updates();
    const QTableWidgetItem* now = item(indexAt(at).row(), 0);
    const QString under = now ? now->data(Qt::UserRole).toString() : QString();
    if (shown.isEmpty() ? !now : (!under.isEmpty() && _fs_path_key(under) == _fs_path_key(shown)))
        return false; // the same file is under the pointer: the press is the view's
    // The row moved, or is not listed yet: the pick is made by hand, the
    // pass selects the row wherever it lands.
    const QString key = shown.isEmpty() ? QString() : _fs_path_key(shown);
    QStringList paths = picked_;
    if (shown.isEmpty()) {
        if (press.button() == Qt::LeftButton && !(press.modifiers() & Qt::ControlModifier))
            paths.clear();
    } else if (press.modifiers() & Qt::ControlModifier) {
        const auto hit =
            std::find_if(paths.begin(), paths.end(), [&](const QString& p) { return _fs_path_key(p) == key; });
        if (hit != paths.end())
            paths.erase(hit);
        else
            paths << shown;
    } else if (press.modifiers() & Qt::ShiftModifier) {
        paths << shown;
    } else {
        const bool picked =
            std::any_of(paths.begin(), paths.end(), [&](const QString& p) { return _fs_path_key(p) == key; });
        // A right press on a picked file keeps the pick, as the menu does.
        if (!(press.button() == Qt::RightButton && picked))
            paths = QStringList{shown};
    }
    set_pick(paths, shown.isEmpty() ? std::nullopt : std::optional<QString>(key));
    select_picked_rows();
    if (currentIndex().isValid() && !shown.isEmpty())
        scrollTo(currentIndex());
    spent_press_ = true;
    return true;
}

bool ResultTable::current_is_picked() const
{
    const QTableWidgetItem* name = item(currentRow(), 0);
    const QString p = name ? name->data(Qt::UserRole).toString() : QString();
    return picked_current_ && !p.isEmpty() && _fs_path_key(p) == *picked_current_;
}

void ResultTable::double_click_on_picked(int column)
{
    // The second press of a gesture whose first one was spent: the double
    // click belongs to the file picked by it, wherever its row is now.
    if (QTableWidgetItem* cur = item(currentRow(), std::max(0, column)); cur && current_is_picked()) {
        emit itemDoubleClicked(cur);
        return;
    }
    // The picked file is not listed again yet: its name is edited once its
    // row comes, as with the edit key, and a double click beside the name
    // opens it at once.
    if (!pick_held_ || !picked_current_ || editing_name())
        return;
    if (column <= 0)
        edit_when_listed_ = picked_current_;
    else
        emit picked_file_opened();
}

bool ResultTable::double_click_on_relisted_row(const QMouseEvent& click)
{
    const QModelIndex under = indexAt(click.position().toPoint());
    if (!under.isValid() || under == pressed_cell_ || pressed_key_.isEmpty())
        return false;
    const QTableWidgetItem* name = item(under.row(), 0);
    QTableWidgetItem* cell = item(under.row(), under.column());
    if (!name || !cell || _fs_path_key(name->data(Qt::UserRole).toString()) != pressed_key_)
        return false;
    emit itemDoubleClicked(cell);
    return true;
}

bool ResultTable::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        spent_press_ = false;
        pressed_key_.clear();
        if (press_on_painted_picture(*press)) {
            dropped_press_ = true;
            return true;
        }
        pressed_cell_ = indexAt(press->position().toPoint());
        if (const QTableWidgetItem* name = item(pressed_cell_.row(), 0))
            pressed_key_ = _fs_path_key(name->data(Qt::UserRole).toString());
        break;
    }
    case QEvent::MouseButtonDblClick: {
        const auto* press = static_cast<QMouseEvent*>(event);
        if (spent_press_ || press_on_painted_picture(*press)) {
            spent_press_ = false;
            double_click_on_picked(columnAt(press->position().toPoint().x()));
            dropped_press_ = true;
            return true;
        }
        if (double_click_on_relisted_row(*press)) {
            dropped_press_ = true;
            return true;
        }
        break;
    }
    case QEvent::ContextMenu:
        if (dropped_press_) {
            // The menu of a press spent on a moved row is the picked file's:
            // it opens at that row.
            if (spent_press_ && current_is_picked())
                emit customContextMenuRequested(visualRect(currentIndex()).center());
            return true;
        }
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
    // What is typed for an editor still to come goes to it when it opens.
    if (edit_when_listed_) {
        keys_for_editor_.emplace_back(event->clone());
        event->accept();
        return;
    }
    const bool frozen = suppress_updates_;
    if (frozen) {
        thaw_updates();
        select_picked_rows();
    }
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier && pick_held_ && picked_current_
        && !current_is_picked() && !editing_name()) {
        edit_when_listed_ = picked_current_;
        event->accept();
        return;
    }
    // A key on a list that moved acts only on the picked file's row.
    if (frozen && !current_is_picked()) {
        event->accept();
        return;
    }
    const UserInput users(user_input_);
    QTableWidget::keyPressEvent(event);
}

void ResultTable::open_edit_when_listed()
{
    if (!edit_when_listed_)
        return;
    const QString key = *std::exchange(edit_when_listed_, std::nullopt);
    std::vector<std::unique_ptr<QKeyEvent>> keys = std::exchange(keys_for_editor_, {});
    int row = -1;
    for (int r = 0; r < rowCount() && row < 0; ++r)
        if (const QTableWidgetItem* name = item(r, 0); name && _fs_path_key(name->data(Qt::UserRole).toString()) == key)
            row = r;
    if (row < 0 || !edit(model()->index(row, 0), AllEditTriggers, nullptr)) {
        if (!keys.empty())
            emit name_edit_lost(key);
        return;
    }
    scrollTo(model()->index(row, 0));
    if (QWidget* editor = indexWidget(model()->index(row, 0)))
        for (const std::unique_ptr<QKeyEvent>& k : keys)
            QCoreApplication::sendEvent(editor, k.get());
}

} // namespace brindle
