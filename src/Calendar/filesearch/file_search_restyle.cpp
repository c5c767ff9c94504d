// The search page's own look, from the style the window hands it.
#include "Calendar/core/widgets/placeholder_ink.h"
#include "Calendar/core/widgets/tool_page_sheets.h"
#include "Calendar/core/widgets/tool_page_style.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/filesearch/file_search_feature.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/square_preview.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace brindle {

void FileSearchFeature::restyle(const ToolPageStyle& style)
{
    if (!ui_.page)
        return;
    const QString text = style.text.name();
    const QString command = tools_cmd_btn_style(style.command_ink.name());
    for (QPushButton* b : ui_.tools_cmd_btns)
        set_widget_style_sheet(b, command);
    set_widget_style_sheet(ui_.sidebar_toggle_btn, command);
    set_widget_style_sheet(ui_.search_status_label, tool_label_qss(text));
    set_widget_style_sheet(ui_.search_type_combo, tool_combo_qss(text));
    set_widget_style_sheet(ui_.preview_view, tool_preview_qss(text));
    keep_placeholder_color(ui_.preview_view, readable_placeholder_color(style.text, style.ground));
    set_widget_style_sheet(ui_.file_result_table, tool_result_table_qss(text));
}

} // namespace brindle
