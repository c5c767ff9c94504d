#pragma once
// The style sheets of the main window and the tool pages as plain text,
// built from colours worked out of the settings.
#include <QColor>
#include <QFont>
#include <QString>

namespace brindle {

// "rgba(r, g, b, a)" with `alpha` written as given.
QString rgba_of(const QColor& c, long long alpha);

// Title-bar text colour {T} = rgba of the colour with title_alpha; r, g, b
// are its channels for the translucent hover backgrounds. On a see-through
// bar the colour is the setting's nearest shade that reads there; a box's
// open list, a window of its own, takes `list`, the setting's own colour,
// under which the list ground is chosen.
struct TitleInk {
    QString t;
    int r = 0, g = 0, b = 0;
    QColor list;
};

class Config;
// The title ink from the settings (title_text_color, title_alpha).
TitleInk title_ink_of(const Config& cfg);
// The year and month boxes' sheet for the current settings, for the box's
// container before the box is made.
QString month_box_sheet(const Config& cfg);
// A role's font from the settings: "<role>_font_family", "_font_size" and
// "_font_weight" for "title", "week", "status"... Throws on an unreadable size.
QFont role_font(const Config& cfg, const QString& prefix);
// The status text colour and ink (window_bg_color, status_text_color,
// status_alpha) and the countdown boxes' sheet they give.
QColor status_text_color_of(const Config& cfg);
TitleInk status_ink_of(const Config& cfg);
QString countdown_box_sheet(const Config& cfg);

QString title_bar_button_qss(const TitleInk& ink);   // settings, minimise, maximise, close
QString month_combo_qss(const TitleInk& ink);        // year and month boxes
QString month_nav_button_qss(const TitleInk& ink);   // arrows and "today"
QString countdown_combo_qss(const TitleInk& status); // status colours
extern const QString _status_btn_qss;

// The tool tabs drawn in the accent colour `c` (#rrggbb); the pages' own
// sheets are in tool_page_sheets.h.
QString tools_nav_btn_style(const QString& c);

} // namespace brindle
