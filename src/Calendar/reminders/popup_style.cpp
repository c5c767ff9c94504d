#include "Calendar/reminders/popup_style.h"

#include "Calendar/core/config.h"
#include "Calendar/core/style_values.h"

#include <algorithm>

namespace brindle {

namespace {

QColor colour_with_alpha(const QString& name, int alpha)
{
    QColor colour(name);
    colour.setAlpha(alpha);
    return colour;
}

} // namespace

PopupStyle PopupStyle::from_config(const Config& config)
{
    // Values read through the style getters: a hand-edited setting falls back
    // to its default instead of stopping the pop-up.
    PopupStyle style;
    style.background = colour_with_alpha(style_text(config, "popup_bg_color"), style_int(config, "popup_bg_alpha"));
    style.width = style_int(config, "popup_width");
    style.height = style_int(config, "popup_height");
    style.font_family = style_text(config, "popup_font_family");
    style.font_size = style_int(config, "popup_font_size");
    style.bold = style_text(config, "popup_font_weight") == QLatin1String("bold");
    style.text = colour_with_alpha(style_text(config, "popup_text_color"), style_int(config, "popup_alpha"));
    return style;
}

QString rgba_text(const QColor& colour)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alpha());
}

int popup_icon_px(int popup_height)
{
    return static_cast<int>(static_cast<double>(popup_height) / 50.0 * 8.0);
}

QPoint popup_position(const QRect& available, int width, int height)
{
    // A panel or task bar at the top or left moves the area's origin; the
    // pop-up is placed relative to it and never leaves it.
    const int x = available.x() + available.width() - width - 30;
    const int y = available.y() + available.height() - height - 80;
    return {std::max(available.x(), x), std::max(available.y(), y)};
}

} // namespace brindle
