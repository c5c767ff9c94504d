#include "Calendar/filesearch/edit_opaque_delegate.h"

#include <QAbstractItemView>
#include <QPainter>

namespace brindle {

EditOpaqueDelegate::EditOpaqueDelegate(QAbstractItemView* view, QObject* parent)
    : QStyledItemDelegate(parent), _view(view)
{
}

void EditOpaqueDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The editing flag of the style option is not set here: ask the view.
    QWidget* editor = _view ? _view->indexWidget(index) : nullptr;
    if (editor && editor->isVisible()) {
        painter->save();
        painter->fillRect(option.rect, QColor(0xff, 0xff, 0xff));
        painter->restore();
        return;
    }
    QStyledItemDelegate::paint(painter, option, index);
}

} // namespace brindle
