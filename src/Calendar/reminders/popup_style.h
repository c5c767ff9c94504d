#pragma once
// The pop-up's look as the settings hold it, read afresh for every pop-up.
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>

namespace brindle {

class Config;

struct PopupStyle {
    QColor background; // popup_bg_color with popup_bg_alpha
    QColor text;       // popup_text_color with popup_alpha
    int width = 500;
    int height = 300;
    QString font_family;
    int font_size = 16;
    bool bold = false;

    // A value of the wrong type or out of range gives the default. Never throws.
    static PopupStyle from_config(const Config& config);
};

// "rgba(r, g, b, a)" with decimal components.
QString rgba_text(const QColor& colour);

// Pixel size of the pop-up's icon: the integer part of height / 50 * 8.
int popup_icon_px(int popup_height);

// Top-left corner near the bottom right of `available` (30 px from the right,
// 80 px from the bottom), kept inside `available` with its origin.
QPoint popup_position(const QRect& available, int width, int height);

} // namespace brindle
