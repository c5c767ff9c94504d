#pragma once
// The tool pages' style sheets as plain text, in the page text colour `a`
// (#rrggbb) or, for the tool buttons, the command ink `c`.
#include <QString>

class QFont;

namespace brindle {

QString tool_label_qss(const QString& a);
QString tool_combo_qss(const QString& a);
QString tool_preview_qss(const QString& a);
QString tool_result_table_qss(const QString& a);
QString tool_grid_qss(const QString& a);
QString tool_header_qss(const QString& a);
QString tools_cmd_btn_style(const QString& c);

// The height of a tool table's column header in `font`: the same on every
// page, so the search results and the file grid line up.
int tool_header_height(const QFont& font);

} // namespace brindle
