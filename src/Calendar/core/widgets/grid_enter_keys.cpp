#include "Calendar/core/widgets/grid_enter_keys.h"

#include <QAbstractItemView>
#include <QKeyEvent>

namespace brindle {

GridEnterKeys::GridEnterKeys(QAbstractItemView* view) : QObject(view), view_(view)
{
    view->installEventFilter(this);
}

bool GridEnterKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return QObject::eventFilter(watched, event);
    // Reached from an editor or a cell's widget, the key has done its work
    // there (the delegate commits on it); only a key on the grid itself edits.
    const QModelIndex current = view_->currentIndex();
    if (view_->hasFocus() && current.isValid() && current.flags().testFlag(Qt::ItemIsEditable)
        && view_->editTriggers() != QAbstractItemView::NoEditTriggers)
        view_->edit(current);
    return true;
}

} // namespace brindle
