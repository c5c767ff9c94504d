#pragma once
// The one way the program sets a widget's style sheet: unless the sheet is
// empty or styles tooltips itself, the white tooltip rule is appended, so
// tooltips stay readable whatever a widget's own sheet says.
#include <QString>

class QWidget;

namespace brindle {

extern const QString _TIP_CSS;

// The sheet that set_widget_style_sheet actually sets for `sheet`.
QString _tooltip_safe_sheet(const QString& sheet);

void set_widget_style_sheet(QWidget* widget, const QString& sheet);

} // namespace brindle
