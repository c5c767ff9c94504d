#pragma once
// Draws the items of a drop-down list centred, keeping everything the model
// gives them (text, font, icon, a grey foreground for tracks outside today's
// range).
#include <QStyledItemDelegate>

namespace brindle::schedule_mode {

class CenterItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CenterItemDelegate)
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace brindle::schedule_mode
