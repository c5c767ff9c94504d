#include "schedule_mode/ui/center_item_delegate.h"

namespace brindle::schedule_mode {

void CenterItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->displayAlignment = Qt::AlignCenter;
}

} // namespace brindle::schedule_mode

#include "moc_center_item_delegate.cpp"
