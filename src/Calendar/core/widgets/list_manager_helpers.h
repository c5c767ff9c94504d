#pragma once
// Shared behaviour of the manager dialogs' record lists: whole-row drag
// selection, "顶部"/"底部" buttons, and the rows a bulk action takes (the
// selection, or the current row when nothing is selected).
#include <QList>
#include <utility>

class QAbstractItemView;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;

namespace brindle {

void _mgr_enable_row_multiselect(QAbstractItemView* view);
void _mgr_scroll_end(QAbstractItemView* view, bool bottom);

// New parentless (top, bottom) buttons that scroll `view`.
std::pair<QPushButton*, QPushButton*> _mgr_nav_buttons(QAbstractItemView* view);

QList<QTreeWidgetItem*> _mgr_selected_items(QTreeWidget* view);
QList<QTableWidgetItem*> _mgr_selected_items(QTableWidget* view);

} // namespace brindle
