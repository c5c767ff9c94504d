#pragma once
// Text colour for a user-chosen background: the preferred colour when its
// WCAG contrast ratio is at least 3.0, else white or black by the
// background's luminance. Also the grounds that keep a text readable when a
// see-through skin lets any desktop show behind it.
#include <QColor>
#include <QString>

class QFont;

namespace brindle {

// WCAG 2.0 relative luminance, 0.0 (black) to 1.0 (white).
double _color_luminance(const QColor& qc);

// The colour to draw text in, as "#rrggbb" in lower case.
QString _contrast_text(const QColor& bg, const QColor& preferred = QColor(0, 0, 0));

// WCAG contrast ratio of two opaque colours, 1.0 to 21.0.
double _contrast_ratio(const QColor& a, const QColor& b);

// `fg` laid over the opaque `bg` by its alpha: the opaque colour seen.
QColor _composed_over(const QColor& fg, const QColor& bg);

// The worst ratio of `ink` over `ground` (its alpha counted) wherever the
// ground may stand: over a black and over a white desktop.
double _worst_contrast_over_desktops(const QColor& ink, const QColor& ground);

// Whether an ink counts as light for the drop-down lists' ground: luma above 0.6.
bool _is_light_ink(const QColor& ink);

// The ground behind a control made readable for its ink by the rule of the
// drop-down lists: kept when the ink already stands out from it over any
// desktop by `needed`; else first made denser, then moved toward the dark
// list ground under a light ink (luma above 0.6) or toward white under a dark
// ink, just until it does.
QColor _readable_ground(const QColor& ground, const QColor& ink, double needed = 4.5);

// `top` laid over the see-through `under`: one layer with their joint alpha.
QColor _stacked_over(const QColor& top, const QColor& under);

// The ratio a text in `font` needs: 3 for large text (18 pt, or 14 pt in
// bold), else 4.5.
double _needed_contrast(const QFont& font);

// A text colour made readable on `ground` (a see-through one over any
// desktop): kept when it already reads by `needed`; else moved, by
// the luma rule of the drop-down lists, toward black on a light ground
// (luma above 0.6) or toward white on a dark one, just until it does (the
// other way when that pole cannot read there).
QColor _readable_ink(const QColor& ink, const QColor& ground, double needed);

// A holiday mark's ground under its letter: the colour, drawn solid, in the
// shade the ground rule gives for body text; the mark keeps its own alpha
// (none at all draws no ground to change).
QColor _readable_mark_ground(const QColor& ground, const QColor& letter);

// The window's own ground (`window_bg` with the skin's alpha) thickened just
// enough that the status text, in its contrast colour, reads on it.
QColor _readable_window_ground(const QColor& window_bg, const QColor& status_text);

} // namespace brindle
