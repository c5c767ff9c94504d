#include "file_extract/ui/excel_grid_editor_delegate.h"

#include "Calendar/core/widgets/widget_style_sheet.h"

namespace brindle {

const char* const ExcelGridEditorDelegate::kEditorStyle =
    "background-color: #ffffff; color: #333333; border: 1px solid #4a86ff;";

QWidget* ExcelGridEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                               const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor)
        set_widget_style_sheet(editor, QString::fromLatin1(kEditorStyle));
    return editor;
}

} // namespace brindle

#include "moc_excel_grid_editor_delegate.cpp"
