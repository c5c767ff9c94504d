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

// A colour a mend moves to is judged with this much room above the ratio it
// needs: the screen lays see-through layers over one another in whole
// levels, which may take a hair off the ratio worked out here.
constexpr double kMendRoom = 1.02;

// On whole 8-bit levels, as the colour is drawn.
QColor mixed(const QColor& from, const QColor& to, double t, int alpha)
{
    const auto level = [t](float a, float b) { return static_cast<int>(std::lround((a + (b - a) * t) * 255.0)); };
    return QColor(level(from.redF(), to.redF()), level(from.greenF(), to.greenF()), level(from.blueF(), to.blueF()),
                  alpha);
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
    if (_contrast_ratio(bg, preferred) >= kReadableContrast)
        return preferred.toRgb().name(QColor::HexRgb);
    return _color_luminance(bg) < 0.45 ? QStringLiteral("#ffffff") : QStringLiteral("#000000");
}

double _contrast_ratio(const QColor& a, const QColor& b)
{
    const double la = _color_luminance(a);
    const double lb = _color_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor _composed_over(const QColor& fg, const QColor& bg)
{
    const double a = fg.alphaF();
    return QColor::fromRgbF(static_cast<float>(fg.redF() * a + bg.redF() * (1 - a)),
                            static_cast<float>(fg.greenF() * a + bg.greenF() * (1 - a)),
                            static_cast<float>(fg.blueF() * a + bg.blueF() * (1 - a)));
}

double _worst_contrast_over_desktops(const QColor& ink, const QColor& ground)
{
    double worst = 21.0;
    for (const QColor desktop : {QColor(0, 0, 0), QColor(255, 255, 255)}) {
        const QColor bg = _composed_over(ground, desktop);
        worst = std::min(worst, _contrast_ratio(_composed_over(ink, bg), bg));
    }
    return worst;
}

bool _is_light_ink(const QColor& ink)
{
    const QColor c = ink.toRgb(); // its alpha is not counted
    return (0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue()) / 255.0 > 0.6;
}

QColor _readable_ground(const QColor& ground, const QColor& ink, double needed)
{
    if (_worst_contrast_over_desktops(ink, ground) >= needed)
        return ground;
    needed *= kMendRoom;
    for (int alpha = ground.alpha(); alpha <= 255; alpha = std::min(255, alpha + 5)) {
        QColor denser = ground;
        denser.setAlpha(alpha);
        if (_worst_contrast_over_desktops(ink, denser) >= needed)
            return denser;
        if (alpha == 255)
            break;
    }
    const QColor target = _is_light_ink(ink) ? QColor(45, 45, 48) : QColor(255, 255, 255);
    for (int step = 1; step <= 20; ++step) {
        const QColor c = mixed(ground, target, step / 20.0, 255);
        if (_worst_contrast_over_desktops(ink, c) >= needed)
            return c;
    }
    return mixed(ground, target, 1.0, 255);
}

QColor _stacked_over(const QColor& top, const QColor& under)
{
    const double at = top.alphaF(), au = under.alphaF();
    const double a = at + au * (1 - at);
    if (a <= 0)
        return QColor(0, 0, 0, 0);
    auto channel = [&](double t, double u) { return static_cast<float>((t * at + u * au * (1 - at)) / a); };
    QColor c = QColor::fromRgbF(channel(top.redF(), under.redF()), channel(top.greenF(), under.greenF()),
                                channel(top.blueF(), under.blueF()));
    c.setAlphaF(static_cast<float>(a));
    return c;
}

QColor _readable_ink(const QColor& ink, const QColor& ground, double needed)
{
    if (_worst_contrast_over_desktops(ink, ground) >= needed)
        return ink;
    needed *= kMendRoom;
    // Judged where it reads worst: on the ground over the darker or the lighter desktop.
    const QColor over_black = _composed_over(ground, QColor(0, 0, 0));
    const QColor over_white = _composed_over(ground, QColor(255, 255, 255));
    const auto ratio_on = [&](const QColor& c, const QColor& bg) { return _contrast_ratio(_composed_over(c, bg), bg); };
    const QColor worst = ratio_on(ink, over_black) <= ratio_on(ink, over_white) ? over_black : over_white;
    // A mid ground may read only the other way: then the other pole is tried.
    const QColor first = _is_light_ink(worst) ? QColor(0, 0, 0) : QColor(255, 255, 255);
    const QColor second = first == Qt::black ? QColor(255, 255, 255) : QColor(0, 0, 0);
    for (const QColor& pole : {first, second})
        for (int step = 1; step <= 40; ++step) {
            const QColor c = mixed(ink, pole, step / 40.0, ink.alpha());
            if (_worst_contrast_over_desktops(c, ground) >= needed)
                return c;
        }
    return ink;
}

QColor _readable_small_ink(const QColor& ink, const QColor& ground, double kept_at)
{
    if (_worst_contrast_over_desktops(ink, ground) >= kept_at)
        return ink;
    const QColor aimed = _readable_ink(ink, ground, kSmallTextContrast);
    return _worst_contrast_over_desktops(aimed, ground) >= kSmallTextContrast ? aimed : _readable_ink(ink, ground);
}

QColor _mark_letter(const QColor& ground, const QColor& letter)
{
    if (ground.alpha() == 0)
        return letter;
    QColor solid = ground;
    solid.setAlpha(255);
    const QColor chosen(_contrast_text(solid, letter));
    if (_contrast_ratio(solid, chosen) >= kReadableContrast)
        return chosen;
    const QColor black(0, 0, 0), white(255, 255, 255);
    return _contrast_ratio(solid, black) >= _contrast_ratio(solid, white) ? black : white;
}

} // namespace brindle
