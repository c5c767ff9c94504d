#pragma once
// Draws the items of a drop-down list centred, keeping everything the model
// gives them (text, font, icon, a grey foreground for tracks outside today's
// range); an item with a mark after its file name shortens the mark before
// the name (name_mark_elide.h).
#include <QStyledItemDelegate>

namespace brindle::schedule_mode {

class CenterItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CenterItemDelegate)
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace brindle::schedule_mode
