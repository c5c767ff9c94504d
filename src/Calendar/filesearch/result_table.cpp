#include "Calendar/filesearch/result_table.h"

#include "Calendar/core/widgets/tool_page_sheets.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/filesearch/file_search_constants.h"
#include "Calendar/filesearch/result_item.h"
#include "Calendar/filesearch/search_folder_lists.h"
#include "Calendar/search_support/size_time_text.h"
#include "platform/fs_name_codec.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <numeric>

namespace brindle {

namespace result_table_detail {

bool in_drag_cols(int col)
{
    return col == 0 || col == 1;
}

// Clears a flag on every way out of a scope.
struct FlagGuard {
    bool& flag_;
    explicit FlagGuard(bool& f) : flag_(f) { flag_ = true; }
    ~FlagGuard() { flag_ = false; }
};

} // namespace result_table_detail

using namespace result_table_detail;

ResultTable::ResultTable(QWidget* parent) : QTableWidget(parent)
{
    left_button_held_ = [] { return QApplication::mouseButtons().testFlag(Qt::LeftButton); };
    // First on the signal, so a drag's refit runs before the width store.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int i, int o, int n) { _on_section_resized(i, o, n); });
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
    setDragDropOverwriteMode(false);
    horizontalHeader()->setFixedHeight(tool_header_height(font()));
}

std::array<int, 4> ResultTable::_fit_widths(int vw, const QMap<int, int>& manual, std::optional<int> user_size_w,
                                            std::optional<int> user_mtime_w, int fixed_size_w, int fixed_mtime_w)
{
    std::array<int, 4> w{0, 0, 0, 0};
    for (auto it = manual.begin(); it != manual.end(); ++it) {
        if (it.key() < 0 || it.key() > 3)
            continue;
        w[it.key()] = it.value();
    }
    w[2] = manual.contains(2) ? manual.value(2) : user_size_w.value_or(fixed_size_w);
    w[3] = manual.contains(3) ? manual.value(3) : user_mtime_w.value_or(fixed_mtime_w);
    std::vector<int> flexible;
    for (int c : {0, 1})
        if (!manual.contains(c))
            flexible.push_back(c);
    const auto spare_now = [&] {
        int used = 0;
        for (int c = 0; c < 4; ++c)
            if (std::find(flexible.begin(), flexible.end(), c) == flexible.end())
                used += w[c];
        return vw - used;
    };
    int spare = spare_now();
    if (!flexible.empty()) {
        const int need = _MIN_FLEX_W * int(flexible.size());
        if (spare < need) {
            int deficit = need - spare;
            for (int c : {3, 2}) {
                if (deficit <= 0)
                    break;
                if (manual.contains(c))
                    continue;
                const int cut = std::min(std::max(0, w[c] - _MIN_FIXED_W), deficit);
                w[c] -= cut;
                deficit -= cut;
            }
            spare = spare_now();
        }
        if (flexible.size() == 2) {
            w[0] = std::max(1, int(double(spare) * _NAME_RATIO / (_NAME_RATIO + _DIR_RATIO)));
            w[1] = std::max(1, spare - w[0]);
        } else {
            w[flexible.front()] = std::max(1, spare);
        }
    } else if (spare > 0) {
        for (int c : {3, 2}) {
            if (!manual.contains(c)) {
                w[c] += spare;
                break;
            }
        }
    }
    return w;
}

void ResultTable::_apply_columns(bool reset_ratio)
{
    const int n = columnCount();
    if (n < 4)
        return;
    FlagGuard guard(programmatic_);
    const int vw = viewport() ? viewport()->width() : width();
    QMap<int, int> manual;
    for (auto it = user_widths_.begin(); it != user_widths_.end(); ++it)
        if (it.key() >= 0 && it.key() < n && it.value() > 0)
            manual.insert(it.key(), it.value());
    if (reset_ratio) {
        manual.remove(0);
        manual.remove(1);
    }
    user_widths_ = manual;
    const std::array<int, 4> w = _fit_widths(vw, manual, user_size_w_, user_mtime_w_);
    for (int c = 0; c < 4; ++c)
        setColumnWidth(c, w[c]);
}

void ResultTable::restore_widths(const std::array<int, 4>& widths, const QMap<int, int>& user)
{
    FlagGuard guard(programmatic_);
    for (int c = 0; c < 4; ++c)
        setColumnWidth(c, widths[std::size_t(c)]);
    user_widths_ = user;
    user_size_w_ = user.contains(2) ? std::optional<int>(user.value(2)) : std::nullopt;
    user_mtime_w_ = user.contains(3) ? std::optional<int>(user.value(3)) : std::nullopt;
}

bool ResultTable::resize_by_user() const
{
    return !programmatic_ && left_button_held_ && left_button_held_();
}

void ResultTable::set_window_hooks(DeferHook defer, std::function<void()> sync_row)
{
    defer_hook_ = std::move(defer);
    sync_row_hook_ = std::move(sync_row);
}

void ResultTable::freeze_updates()
{
    suppress_updates_ = true;
    setUpdatesEnabled(false);
}

void ResultTable::thaw_updates()
{
    setUpdatesEnabled(true);
    suppress_updates_ = false;
    viewport()->update();
}

void ResultTable::_on_section_resized(int logical_index, int /*old_size*/, int new_size)
{
    if (!isVisible() || !resize_by_user())
        return;
    if (new_size > 0)
        user_widths_.insert(logical_index, new_size);
    if (logical_index == 2)
        user_size_w_ = new_size;
    else if (logical_index == 3)
        user_mtime_w_ = new_size;
    if (reapplying_)
        return;
    FlagGuard guard(reapplying_);
    _apply_columns(false);
}

void ResultTable::_apply_columns_on_resize()
{
    _apply_columns(true);
    if (!sync_row_hook_ || sync_guard_)
        return;
    FlagGuard guard(sync_guard_);
    try {
        sync_row_hook_();
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("ResultTable._apply_columns_on_resize"));
    }
}

void ResultTable::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    if (defer_hook_)
        defer_hook_(
            0, [this] { _apply_columns_on_resize(); }, QStringLiteral("fs_result_cols"));
    else
        _apply_columns(true);
}

void ResultTable::showEvent(QShowEvent* event)
{
    QTableWidget::showEvent(event);
    _apply_columns(false);
}

bool ResultTable::SortKey::operator<(const SortKey& o) const
{
    if (type != o.type)
        return type < o.type;
    if (type == 0)
        return number < o.number;
    return text < o.text;
}

ResultTable::SortKey ResultTable::_sort_key(int column, const QTableWidgetItem* item)
{
    if (!item)
        return {1, 0.0, QString()};
    const QVariant v = item->data(SORT_ROLE);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return {0, v.toBool() ? 1.0 : 0.0, QString()};
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return {0, v.toDouble(), QString()};
    default:
        break;
    }
    const QString text = item->text();
    if (column == 2)
        return {0, _parse_size_text(text), QString()};
    return {1, 0.0, text};
}

void ResultTable::sortItems(int column, Qt::SortOrder order)
{
    const int ncol = columnCount();
    if (column < 0 || column >= ncol)
        return;
    if (!setting_indicator_) {
        FlagGuard guard(setting_indicator_);
        horizontalHeader()->setSortIndicator(column, order);
    }
    const int n = rowCount();
    if (n <= 1)
        return;
    std::vector<SortKey> keys(n);
    for (int r = 0; r < n; ++r)
        keys[r] = _sort_key(column, item(r, column));
    std::vector<int> rows(n);
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return keys[a] < keys[b]; });
    if (order == Qt::DescendingOrder)
        std::reverse(rows.begin(), rows.end());

    QSet<QString> selected;
    for (QTableWidgetItem* it : selectedItems()) {
        const QString p = it->data(Qt::UserRole).toString();
        if (!p.isEmpty())
            selected.insert(_fs_path_key(p));
    }
    std::optional<QString> current;
    if (QTableWidgetItem* cur = currentItem()) {
        const QString p = cur->data(Qt::UserRole).toString();
        if (!p.isEmpty())
            current = _fs_path_key(p);
    }
    const int cur_col = currentColumn();
    const int scroll = verticalScrollBar()->value();

    // Row numbers of the selection and current cell: a sort without a
    // selected file leaves both where they were.
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    const int cur_row_before = currentRow();

    const bool was_blocked = blockSignals(true);
    const bool suppress = suppress_updates_;
    if (!suppress)
        setUpdatesEnabled(false);
    // The rows move as one layout change of the model: every cell of the
    // sort column carries its row's new position, and the model's stable
    // sort by that rank reorders the items without taking any of them out.
    const int lifted = row_lift_.row();
    if (lifted >= 0)
        row_lift_.lower(*verticalHeader(), n);
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < ncol; ++c) {
            QTableWidgetItem* it = item(rows[k], c);
            if (it && (c != column || it->type() == ResultItem::Type))
                continue;
            auto* cell = it ? new ResultItem(*it) : new ResultItem;
            delete takeItem(rows[k], c);
            setItem(rows[k], c, cell);
        }
    for (int k = 0; k < n; ++k)
        static_cast<ResultItem*>(item(rows[k], column))->set_sort_rank(k);
    model()->sort(column, Qt::AscendingOrder);
    if (lifted >= 0 && lifted < n)
        row_lift_.raise(*verticalHeader(), int(std::find(rows.begin(), rows.end(), lifted) - rows.begin()));

    bool reselected = false;
    if (!selected.isEmpty() || current) {
        const int last = std::max(0, ncol - 1);
        std::vector<int> hits;
        int cur_row = -1;
        for (int r = 0; r < n; ++r) {
            const QTableWidgetItem* name = item(r, 0);
            const QString p = name ? name->data(Qt::UserRole).toString() : QString();
            if (p.isEmpty())
                continue;
            const QString key = _fs_path_key(p);
            if (!selected.contains(key))
                continue;
            hits.push_back(r);
            if (current && key == *current)
                cur_row = r;
        }
        if (!hits.empty()) {
            const int anchor = cur_row >= 0 ? cur_row : hits.front();
            setCurrentCell(anchor, std::clamp(cur_col, 0, last));
            for (int r : hits)
                setRangeSelected(QTableWidgetSelectionRange(r, 0, r, last), true);
            reselected = true;
        }
    }
    if (!reselected && (!ranges.isEmpty() || cur_row_before >= 0)) {
        QItemSelection by_number;
        for (const QTableWidgetSelectionRange& r : ranges)
            by_number.select(model()->index(r.topRow(), r.leftColumn()),
                             model()->index(r.bottomRow(), r.rightColumn()));
        selectionModel()->select(by_number, QItemSelectionModel::ClearAndSelect);
        if (cur_row_before >= 0 && state() != QAbstractItemView::EditingState)
            selectionModel()->setCurrentIndex(model()->index(cur_row_before, std::max(0, cur_col)),
                                              QItemSelectionModel::NoUpdate);
    }
    if (!suppress)
        setUpdatesEnabled(true);
    blockSignals(was_blocked);
    verticalScrollBar()->setValue(scroll);
}

QMimeData* ResultTable::mimeData(const QList<QTableWidgetItem*>& items) const
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QStringList paths;
    QSet<QString> seen;
    for (const QTableWidgetItem* it : items) {
        if (!it)
            continue;
        const QString p = it->data(Qt::UserRole).toString();
        if (p.isEmpty())
            continue;
        const QString key = _fs_path_key(p);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        paths.append(p);
        urls.append(fs_local_file_url(p)); // the name's bytes, whatever they are
    }
    if (!urls.isEmpty()) {
        data->setUrls(urls);
        data->setText(paths.join(QStringLiteral("\r\n")));
    }
    return data;
}

void ResultTable::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex idx = indexAt(event->position().toPoint());
    press_col_ = idx.isValid() ? idx.column() : -1;
    if (!in_drag_cols(press_col_)) {
        if (dragEnabled()) {
            drag_suspended_ = true;
            setDragEnabled(false);
        }
    } else if (drag_suspended_) {
        drag_suspended_ = false;
        setDragEnabled(true);
    }
    const FlagGuard users(user_input_);
    QTableWidget::mousePressEvent(event);
}

void ResultTable::mouseReleaseEvent(QMouseEvent* event)
{
    {
        const FlagGuard users(user_input_);
        QTableWidget::mouseReleaseEvent(event);
    }
    if (drag_suspended_) {
        drag_suspended_ = false;
        setDragEnabled(true);
    }
}

void ResultTable::startDrag(Qt::DropActions supported)
{
    if (!in_drag_cols(press_col_))
        return;
    QTableWidget::startDrag(supported);
}

bool ResultTable::event(QEvent* event)
{
    // The header keeps the height every tool table has in this font.
    if (event->type() == QEvent::FontChange)
        horizontalHeader()->setFixedHeight(tool_header_height(font()));
    // The edit key renames the current row's file: the table takes it ahead
    // of a window shortcut bound to the same key.
    if (event->type() == QEvent::ShortcutOverride && (editTriggers() & EditKeyPressed)
        && state() != QAbstractItemView::EditingState) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const QModelIndex name = currentIndex().siblingAtColumn(0);
        // A picked file a pass has not listed again yet is renamed once its row comes.
        if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier
            && ((name.isValid() && (model()->flags(name) & Qt::ItemIsEditable))
                || (pick_held_ && picked_current_ && !current_is_picked()))) {
            event->accept();
            return true;
        }
    }
    return QTableWidget::event(event);
}

bool ResultTable::edit(const QModelIndex& requested, EditTrigger trigger, QEvent* event)
{
    // Only names are edited: the edit key on another cell of a row edits
    // that row's name.
    const QModelIndex index =
        trigger == EditKeyPressed && requested.isValid() ? requested.siblingAtColumn(0) : requested;
    // While an editor is open its row stays raised: the requests Qt makes
    // on every current-cell change must not lower it.
    const bool holding = row_lift_.row() >= 0 && state() == QAbstractItemView::EditingState;
    if (index.isValid() && !holding)
        row_lift_.raise(*verticalHeader(), index.row());
    const bool started = QTableWidget::edit(index, trigger, event);
    if (!started && !holding)
        _restore_edit_row();
    if (started && !holding) {
        edited_ = index;
        select_name_stem(index);
        // The editor is a child of the picture: a frozen one would hide the typing.
        if (suppress_updates_)
            thaw_updates();
    }
    return started;
}

void ResultTable::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    QTableWidget::closeEditor(editor, hint);
    if (!editing_name())
        emit name_edit_closed();
}

void ResultTable::commit_open_edit()
{
    if (!editing_name())
        return;
    if (QWidget* editor = indexWidget(edited_)) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

int _rename_stem_length(const QString& name, bool is_dir)
{
    // A folder's dots, and the leading dot of a name like ".bashrc", are
    // part of the name proper.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return is_dir || dot <= 0 ? int(name.size()) : int(dot);
}

void ResultTable::select_name_stem(const QModelIndex& index)
{
    // Qt selects the whole text of a new editor; typing would then drop the
    // extension.
    auto* editor = qobject_cast<QLineEdit*>(indexWidget(index));
    if (!editor)
        return;
    // The row says what it is: the disk is not looked at on this thread.
    editor->setSelection(0, _rename_stem_length(editor->text(), index.data(FOLDER_ROLE).toBool()));
}

void ResultTable::_restore_edit_row()
{
    row_lift_.lower(*verticalHeader(), rowCount());
}

} // namespace brindle

#include "moc_result_table.cpp"
