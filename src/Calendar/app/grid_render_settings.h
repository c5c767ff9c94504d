#pragma once
// The look of the month grid for one refresh, read once from config.json:
// cell backgrounds and borders, the hover colour, the fonts and colours of
// the four text roles and the day-off / workday corner mark, with the style
// sheets built from them.
// rgba_text: the one "rgba(r, g, b, a)" writer, shared with the reminder pop-up.
#include "Calendar/reminders/popup_style.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace brindle {

class Config;

struct TextRole {
    QFont font;
    QColor color;       // with the role's alpha, readable on a day's cell at rest
    QColor today_color; // the same, readable on today's cell
};

class GridRenderSettings {
public:
    // Every key through Config::get (its defaults apply); the mark keys fall
    // back once more when they hold null or an empty text.
    static GridRenderSettings from_config(const Config& config);

    // The day cells' rules, set once on the grid that holds them: every day's
    // look and its hover look, and today's (the cell with the dynamic
    // property "today" true). The rules reach what a cell holds (its mark)
    // as a cell's own "QFrame" rules would.
    QString cells_sheet() const;
    // Text colour, transparent background, no border.
    static QString label_sheet(const QColor& color);
    // Background by holiday type ("班": workday colour, else the day-off colour).
    QString mark_sheet(const QString& holiday_type) const;

    QString border_text;  // the cell border, or "border: none; border-radius: 10px;"
    QString hover_color;  // rgba of today's colour, alpha min(120, today alpha + 20)
    QColor window_ground; // what the window paints under the grid
    QColor calendar_bg;
    QColor today_bg; // the skin's, or a denser one where no text could read on it
    QColor grid_color;
    int grid_width = 1;

    TextRole current_month;
    TextRole other_month;
    TextRole festival;
    TextRole task;

    int mark_size = 24;
    int mark_bg_alpha = 255;
    int mark_border_radius = 12;
    QString mark_font_family = QStringLiteral("Microsoft YaHei");
    int mark_font_size = 16;
    QString mark_font_weight = QStringLiteral("bold");
    QString mark_text_color = QStringLiteral("#ffffff");
    QString mark_holiday_bg_color = QStringLiteral("#ff0000");
    QString mark_workday_bg_color = QStringLiteral("#4caf50");
};

} // namespace brindle
