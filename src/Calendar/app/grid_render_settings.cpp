#include "Calendar/app/grid_render_settings.h"

#include "Calendar/core/color_contrast.h"
#include "Calendar/core/config.h"
#include "Calendar/core/json_values.h"
#include "Calendar/core/style_values.h"

#include <algorithm>
#include <cmath>

namespace brindle {

namespace {

QString grid_text_value(const Json& v, const QString& fallback)
{
    if (v.is_string()) {
        const QString s = QString::fromStdString(v.get<std::string>());
        return s.isEmpty() ? fallback : s;
    }
    return fallback;
}

QColor color_value(const Json& v, const QString& fallback)
{
    QColor c(grid_text_value(v, fallback));
    return c.isValid() ? c : QColor(fallback);
}

TextRole role(const Config& cfg, const std::string& prefix, const QString& default_color)
{
    TextRole r;
    const QString family = grid_text_value(cfg.get(prefix + "_font_family"), QStringLiteral("幼圆"));
    // An unusable size (a negative one would draw the day numbers invisibly
    // small) gives the role's default.
    const int size = style_int(cfg, prefix + "_font_size");
    const bool bold = grid_text_value(cfg.get(prefix + "_font_weight"), QString()) == QLatin1String("bold");
    r.font = QFont(family, size, bold ? QFont::Bold : QFont::Normal);
    r.color = color_value(cfg.get(prefix + "_text_color"), default_color);
    r.color.setAlpha(std::clamp(json_int_or(cfg.get(prefix + "_alpha"), 255), 0, 255));
    r.today_color = r.color;
    return r;
}

// The skin's colour where it reads on the cell's resting ground (its fill
// over the window's ground, over any desktop), else the nearest shade that does.
void make_readable(TextRole& r, const GridRenderSettings& s)
{
    r.today_color = _readable_ink(r.color, _stacked_over(s.today_bg, s.window_ground));
    r.color = _readable_ink(r.color, _stacked_over(s.calendar_bg, s.window_ground));
}

// Whether every day text has a shade that reads at 3:1 on today's `fill`
// (over the window's ground, over any desktop).
bool today_texts_read(const GridRenderSettings& s, const QColor& fill)
{
    const QColor ground = _stacked_over(fill, s.window_ground);
    for (const TextRole* r : {&s.current_month, &s.other_month, &s.festival, &s.task})
        if (_worst_contrast_over_desktops(_readable_ink(r->color, ground), ground) < kReadableContrast)
            return false;
    return true;
}

// Whether today's `fill` stands out at 3:1 from the other days' cells over a
// black and over a white desktop.
bool today_stands_out(const GridRenderSettings& s, const QColor& fill)
{
    for (const QColor desktop : {QColor(0, 0, 0), QColor(255, 255, 255)}) {
        const QColor window = _composed_over(s.window_ground, desktop);
        if (_contrast_ratio(_composed_over(fill, window), _composed_over(s.calendar_bg, window)) < kReadableContrast)
            return false;
    }
    return true;
}

// Today's fill is the backing of today's texts. Where no shade of them could
// read on it (a nearly clear fill on a see-through window), that one cell's
// fill is made denser, then moved toward mid grey, just until they do and the
// cell still shows as today against the other days.
QColor readable_today_fill(const GridRenderSettings& s)
{
    if (today_texts_read(s, s.today_bg))
        return s.today_bg;
    const auto good = [&](const QColor& c) { return today_texts_read(s, c) && today_stands_out(s, c); };
    for (int alpha = s.today_bg.alpha(); alpha < 255; alpha = std::min(255, alpha + 5)) {
        QColor denser = s.today_bg;
        denser.setAlpha(alpha);
        if (good(denser))
            return denser;
    }
    const QColor mid(119, 119, 119);
    QColor c = s.today_bg;
    for (int step = 0; step <= 20; ++step) {
        const double t = step / 20.0;
        c = QColor::fromRgbF(float(s.today_bg.redF() + (mid.redF() - s.today_bg.redF()) * t),
                             float(s.today_bg.greenF() + (mid.greenF() - s.today_bg.greenF()) * t),
                             float(s.today_bg.blueF() + (mid.blueF() - s.today_bg.blueF()) * t));
        if (good(c))
            return c;
    }
    return c;
}

} // namespace

GridRenderSettings GridRenderSettings::from_config(const Config& cfg)
{
    GridRenderSettings s;
    s.window_ground = color_value(cfg.get("window_bg_color"), QStringLiteral("#f0f0f0"));
    s.window_ground.setAlpha(std::clamp(json_int_or(cfg.get("window_alpha"), 200), 0, 255));
    s.calendar_bg = color_value(cfg.get("calendar_bg_color"), QStringLiteral("#ffffff"));
    s.calendar_bg.setAlpha(std::clamp(json_int_or(cfg.get("calendar_bg_alpha"), 255), 0, 255));
    s.grid_color = color_value(cfg.get("grid_color"), QStringLiteral("#cccccc"));
    s.grid_width = json_int_or(cfg.get("grid_width"), 1);
    s.today_bg = color_value(cfg.get("today_bg_color"), QStringLiteral("#ffeb3b"));
    const int today_alpha = std::clamp(json_int_or(cfg.get("today_bg_alpha"), 255), 0, 255);
    s.today_bg.setAlpha(today_alpha);

    s.current_month = role(cfg, "current_month", QStringLiteral("#000000"));
    s.other_month = role(cfg, "other_month", QStringLiteral("#a0a0a0"));
    s.festival = role(cfg, "festival", QStringLiteral("#ff0000"));
    s.task = role(cfg, "task", QStringLiteral("#ff9999"));

    s.border_text = s.grid_width > 0
        ? QStringLiteral("border: %1px solid %2; border-radius: 10px;").arg(s.grid_width).arg(s.grid_color.name())
        : QStringLiteral("border: none; border-radius: 10px;");
    QColor hover = s.today_bg;
    hover.setAlpha(std::min(120, today_alpha + 20));
    s.hover_color = rgba_text(hover);
    s.today_bg = readable_today_fill(s);
    for (TextRole* r : {&s.current_month, &s.other_month, &s.festival, &s.task})
        make_readable(*r, s);

    s.mark_size = json_int_or(cfg.get("mark_size"), 24);
    s.mark_bg_alpha = std::clamp(json_int_or(cfg.get("mark_bg_alpha"), 255), 0, 255);
    s.mark_border_radius = json_int_or(cfg.get("mark_border_radius"), 12);
    s.mark_font_family = grid_text_value(cfg.get("mark_font_family"), QStringLiteral("Microsoft YaHei"));
    s.mark_font_size = json_int_or(cfg.get("mark_font_size"), 16);
    s.mark_font_weight = grid_text_value(cfg.get("mark_font_weight"), QStringLiteral("bold"));
    s.mark_text_color = grid_text_value(cfg.get("mark_text_color"), QStringLiteral("#ffffff"));
    s.mark_holiday_bg_color = grid_text_value(cfg.get("mark_holiday_bg_color"), QStringLiteral("#ff0000"));
    s.mark_workday_bg_color = grid_text_value(cfg.get("mark_workday_bg_color"), QStringLiteral("#4caf50"));
    return s;
}

QString GridRenderSettings::cells_sheet() const
{
    // Today's hover keeps today's border: it restates it over the other
    // days' hover border.
    return QStringLiteral("QFrame { background-color: %1; %2 } "
                          "QFrame:hover { background-color: %3; border: %4px solid %5; } "
                          "QFrame[today=\"true\"], QFrame[today=\"true\"] QFrame { background-color: %6; %2 } "
                          "QFrame[today=\"true\"]:hover, QFrame[today=\"true\"] QFrame:hover "
                          "{ background-color: %3; %2 }")
        .arg(rgba_text(calendar_bg), border_text, hover_color)
        .arg(std::max(1, grid_width))
        .arg(grid_color.name(), rgba_text(today_bg));
}

QString GridRenderSettings::label_sheet(const QColor& color)
{
    return QStringLiteral("color: %1; background-color: transparent; border: none;").arg(rgba_text(color));
}

QString GridRenderSettings::mark_sheet(const QString& holiday_type) const
{
    QColor bg(holiday_type == QStringLiteral("班") ? mark_workday_bg_color : mark_holiday_bg_color);
    if (!bg.isValid())
        bg = QColor(holiday_type == QStringLiteral("班") ? QStringLiteral("#4caf50") : QStringLiteral("#ff0000"));
    bg.setAlpha(mark_bg_alpha);
    const QString letter = _mark_letter(bg, QColor(mark_text_color)).name();
    return QStringLiteral("background-color: %1; color: %2; font-family: %3; font-size: %4px; "
                          "font-weight: %5; border-radius: %6px;")
        .arg(rgba_text(bg), letter, mark_font_family)
        .arg(mark_font_size)
        .arg(mark_font_weight)
        .arg(mark_border_radius);
}

} // namespace brindle
