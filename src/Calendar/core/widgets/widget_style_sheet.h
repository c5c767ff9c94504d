#pragma once
// The one way the program sets a widget's style sheet: unless the sheet is
// empty or styles tooltips itself, the white tooltip rule is appended, so
// tooltips stay readable whatever a widget's own sheet says.
#include <QString>

#include <initializer_list>

class QWidget;

namespace brindle {

extern const QString _TIP_CSS;

// The sheet that set_widget_style_sheet actually sets for `sheet`.
QString _tooltip_safe_sheet(const QString& sheet);

void set_widget_style_sheet(QWidget* widget, const QString& sheet);

// For a widget whose sheet has more than one owner (the window's restyle and
// the month grid's renderer both style the grid): sets the owners' parts and
// gives the widget all its parts in part-name order. A part without
// selectors still styles the widget and what it holds, as it would alone.
// Qt keeps the first sheet it read for a widget of which nothing is polished
// yet: parts known before that are set in one call.
struct StyleSheetPart {
    const char* name;
    QString sheet;
};
void set_widget_style_sheet_parts(QWidget* widget, std::initializer_list<StyleSheetPart> parts);
void set_widget_style_sheet_part(QWidget* widget, const char* part, const QString& sheet);

} // namespace brindle
