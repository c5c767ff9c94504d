#include "Calendar/core/color_contrast.h"

#include <algorithm>
#include <cmath>

namespace brindle {
namespace {

double linear_channel(int c)
{
    const double s = c / 255.0;
    return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

} // namespace

double _color_luminance(const QColor& qc)
{
    const QColor rgb = qc.toRgb();
    return 0.2126 * linear_channel(rgb.red()) + 0.7152 * linear_channel(rgb.green())
        + 0.0722 * linear_channel(rgb.blue());
}

QString _contrast_text(const QColor& bg, const QColor& preferred)
{
    const double l_bg = _color_luminance(bg);
    const double l_pref = _color_luminance(preferred);
    const double ratio = (std::max(l_bg, l_pref) + 0.05) / (std::min(l_bg, l_pref) + 0.05);
    if (ratio >= 3.0)
        return preferred.toRgb().name(QColor::HexRgb);
    return l_bg < 0.45 ? QStringLiteral("#ffffff") : QStringLiteral("#000000");
}

} // namespace brindle
