#pragma once
// The result table's delegate: a cell whose in-place editor is open paints
// as plain white, so its own text does not show through the editor's.
#include <QPointer>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace brindle {

class EditOpaqueDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditOpaqueDelegate)
public:
    explicit EditOpaqueDelegate(QAbstractItemView* view, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QPointer<QAbstractItemView> _view;
};

} // namespace brindle
