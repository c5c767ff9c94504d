#include "Calendar/core/widgets/tool_page_sheets.h"

#include <QFont>
#include <QFontMetrics>

namespace brindle {

QString tool_label_qss(const QString& a)
{
    return QStringLiteral("color: %1; background-color: transparent;").arg(a);
}

QString tool_combo_qss(const QString& a)
{
    return QStringLiteral(
               "QComboBox { border: 1px solid %1; border-radius: 4px; padding: 4px 6px; "
               "background-color: transparent; color: %1; }"
               "QComboBox:focus { border-color: #4a86ff; }"
               "QComboBox::drop-down { border: none; width: 1px; background-color: transparent; }"
               "QComboBox::down-arrow { image: none; width: 0px; height: 0px; }"
               "QComboBox QAbstractItemView { border: 1px solid %1; background-color: #ffffff; color: #333333; "
               "selection-background-color: #dce8ff; selection-color: #333333; }")
        .arg(a);
}

QString tool_preview_qss(const QString& a)
{
    return QStringLiteral("QTextEdit { background-color: transparent; color: %1; border: 1px solid %1; "
                          "border-radius: 4px; }")
        .arg(a);
}

QString tool_result_table_qss(const QString& a)
{
    return QStringLiteral(
               "QTableWidget { border: 1px solid %1; background-color: transparent; gridline-color: %1; "
               "color: %1; border-radius: 0; }"
               "QTableWidget::item { color: %1; }"
               "QTableWidget::item:selected { color: %1; background-color: rgba(120,150,255,70); }"
               "QHeaderView::section { background-color: transparent; color: %1; border: 1px solid %1; "
               "padding: 4px 6px; border-radius: 0; }"
               "QTableWidget QLineEdit { background-color: #ffffff; color: #333333; border: 1px solid #4a86ff; }")
        .arg(a);
}

QString tool_grid_qss(const QString& a)
{
    return QStringLiteral(
               "QTableView { background-color: transparent; border: 1px solid %1; gridline-color: %1; "
               "color: %1; border-radius: 0; }"
               "QTableView::item { color: %1; background-color: transparent; }"
               "QTableView QTableCornerButton::section { background-color: transparent; border: 1px solid %1; "
               "border-radius: 0; }"
               "QTableView QLineEdit { background-color: #ffffff; border: 1px solid #a8a8a8; color: #333333; }")
        .arg(a);
}

QString tool_header_qss(const QString& a)
{
    return QStringLiteral("QHeaderView { background-color: transparent; }"
                          "QHeaderView::section { background-color: transparent; color: %1; "
                          "border: 1px solid %1; border-radius: 0; }")
        .arg(a);
}

QString tools_cmd_btn_style(const QString& c)
{
    return QStringLiteral("QPushButton { padding: 6px 0px; border: 1px solid ") + c
        + QStringLiteral("; border-radius: 4px; background-color: transparent; color: ") + c
        + QStringLiteral("; }QPushButton:hover { padding: 5px 0px; border: 2px solid ") + c
        + QStringLiteral("; }QPushButton:pressed { padding: 5px 0px; border: 2px solid ") + c + QStringLiteral("; }");
}

int tool_header_height(const QFont& font)
{
    return QFontMetrics(font).height() + 8;
}

} // namespace brindle
