#pragma once
// The spreadsheet's default item delegate: the standard in-cell editor,
// painted opaque (white, dark text, a thin blue border) so the cell text
// under it never shows through.
#include <QStyledItemDelegate>

namespace brindle {

class ExcelGridEditorDelegate : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExcelGridEditorDelegate)
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static const char* const kEditorStyle;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace brindle
