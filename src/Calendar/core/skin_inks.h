#pragma once
// The colours the main window's own texts are drawn in, read from the
// settings and readable on what really lies behind them: an area's ground
// (title bar, weekday header, right panel) laid over the window's ground,
// and the window's ground over a black or a white desktop. The grounds stay
// exactly as the settings give them; only a text colour that would not read
// at 3:1 takes its nearest shade that does (color_contrast.h).
#include <QColor>

namespace brindle {

class Config;

// The window's ground: `window_bg_color` with `window_alpha`.
QColor window_ground_of(const Config& cfg);

// What lies under an area's texts: `<area>_bg_color` with `<area>_bg_alpha`
// over the window's ground.
QColor area_ground_of(const Config& cfg, const char* area);

// `<role>_text_color`, judged at the role's alpha (`<role>_alpha`) on
// `ground`: kept where it reads, else its nearest shade that does. Opaque;
// the sheets add the role's alpha themselves.
QColor readable_role_color(const Config& cfg, const char* role, const QColor& ground);

// The title bar's texts and icons: `title_text_color` readable on the bar.
QColor title_text_of(const Config& cfg);

// The text colour `_contrast_text` picks for `preferred` on `ground` (whose
// alpha it does not count); on a see-through ground, where that colour at
// `text_alpha` would not read over a black or a white desktop, its nearest
// shade that does. Opaque.
QColor contrast_text_over(const QColor& ground, const QColor& preferred, int text_alpha = 255);

// The status strip's texts: `status_text_color` by the rule above on the window's ground.
QColor status_text_of(const Config& cfg);

} // namespace brindle
