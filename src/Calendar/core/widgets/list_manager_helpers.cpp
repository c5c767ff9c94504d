#include "Calendar/core/widgets/list_manager_helpers.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTreeWidget>

namespace brindle {
namespace {

template <class Item, class View> QList<Item*> selected_or_current(View* view)
{
    if (!view)
        return {};
    QList<Item*> items = view->selectedItems();
    if (items.isEmpty()) {
        if (Item* current = view->currentItem())
            items.append(current);
    }
    items.removeAll(nullptr);
    return items;
}

} // namespace

void _mgr_enable_row_multiselect(QAbstractItemView* view)
{
    if (!view)
        return;
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
}

void _mgr_scroll_end(QAbstractItemView* view, bool bottom)
{
    if (!view)
        return;
    if (bottom)
        view->scrollToBottom();
    else
        view->scrollToTop();
}

std::pair<QPushButton*, QPushButton*> _mgr_nav_buttons(QAbstractItemView* view)
{
    // A button may outlive its view; the guard turns a late click into nothing.
    QPointer<QAbstractItemView> target(view);
    auto* top = new QPushButton(QStringLiteral("顶部"));
    top->setToolTip(QStringLiteral("滚动到列表顶部"));
    QObject::connect(top, &QPushButton::clicked, top, [target] { _mgr_scroll_end(target.data(), false); });
    auto* bottom = new QPushButton(QStringLiteral("底部"));
    bottom->setToolTip(QStringLiteral("滚动到列表底部"));
    QObject::connect(bottom, &QPushButton::clicked, bottom, [target] { _mgr_scroll_end(target.data(), true); });
    return {top, bottom};
}

QList<QTreeWidgetItem*> _mgr_selected_items(QTreeWidget* view)
{
    return selected_or_current<QTreeWidgetItem>(view);
}

QList<QTableWidgetItem*> _mgr_selected_items(QTableWidget* view)
{
    return selected_or_current<QTableWidgetItem>(view);
}

} // namespace brindle
