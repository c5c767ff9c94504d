#include "Calendar/reminders/popup_style.h"

#include "Calendar/core/config.h"

#include <algorithm>

namespace brindle {

namespace {

QString text_setting(const Config& config, const char* key)
{
    return QString::fromStdString(config.get(key).get<std::string>());
}

int int_setting(const Config& config, const char* key)
{
    const Json value = config.get(key);
    if (!value.is_number())
        throw std::invalid_argument(std::string(key) + " is not a number");
    return value.get<int>();
}

QColor colour_with_alpha(const QString& name, int alpha)
{
    QColor colour(name);
    colour.setAlpha(alpha);
    return colour;
}

} // namespace

PopupStyle PopupStyle::from_config(const Config& config)
{
    PopupStyle style;
    style.background = colour_with_alpha(text_setting(config, "popup_bg_color"), int_setting(config, "popup_bg_alpha"));
    style.width = int_setting(config, "popup_width");
    style.height = int_setting(config, "popup_height");
    style.font_family = text_setting(config, "popup_font_family");
    style.font_size = int_setting(config, "popup_font_size");
    const Json weight = config.get("popup_font_weight");
    style.bold = weight.is_string() && weight.get<std::string>() == "bold";
    style.text = colour_with_alpha(text_setting(config, "popup_text_color"), int_setting(config, "popup_alpha"));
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
