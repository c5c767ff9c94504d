#pragma once
// Size and place of the hover chart window, as plain arithmetic: 90 % of
// the main window, at least 420 x 320, at most the screen's free area less
// 40 px; centred on the main window (rounding down) and kept on the screen.
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace brindle {

// `owner` is the main window's size (1000 x 700 when it has none); `avail`
// the primary screen's available area, when there is a screen.
QSize market_chart_size(QSize owner, std::optional<QRect> avail);

// A top-left position moved inside `avail` for a window of size `win`; the
// left and top edges win when the window is larger than the area.
QPoint market_chart_clamp(QPoint pos, QSize win, std::optional<QRect> avail);

// The clamped top-left of a `win`-sized window centred on `owner`.
QPoint market_chart_centre(QRect owner, QSize win, std::optional<QRect> avail);

// The page's text colour made readable on the white canvas: colours of
// luminance 190 or more, and unusable texts, become "#333333".
QColor market_canvas_text_color(const QString& text);

} // namespace brindle
