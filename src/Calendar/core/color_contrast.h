#pragma once
// Text colour for a user-chosen background: the preferred colour when its
// WCAG contrast ratio is at least 3.0, else white or black by the
// background's luminance (the ground's alpha is not counted). Where the
// program's own text would still not read on what really lies behind it (a
// fixed colour, or a see-through ground over any desktop), only that text is
// mended: its colour takes the nearest shade that reads at 3:1, or a backing
// is laid under that text alone. A ground the user or a skin chose is never
// thickened or recoloured.
#include <QColor>
#include <QString>

namespace brindle {

// WCAG 2.0 relative luminance, 0.0 (black) to 1.0 (white).
double _color_luminance(const QColor& qc);

// The ratio a text needs to count as readable, for every text and size.
constexpr double kReadableContrast = 3.0;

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

// A backing for one text (a mark, a strip under a line), made readable for
// its ink by the rule of the drop-down lists: `ground` kept when the ink
// already stands out from it over any desktop by `needed`; else first made
// denser, then moved toward the dark list ground under a light ink (luma
// above 0.6) or toward white under a dark ink, just until it does.
QColor _readable_ground(const QColor& ground, const QColor& ink, double needed = kReadableContrast);

// `top` laid over the see-through `under`: one layer with their joint alpha.
QColor _stacked_over(const QColor& top, const QColor& under);

// A text colour made readable on `ground` (a see-through one over any
// desktop): kept when it already reads by `needed`; else moved, by
// the luma rule of the drop-down lists, toward black on a light ground
// (luma above 0.6) or toward white on a dark one, just until it does (the
// other way when that pole cannot read there). Its alpha is kept; where no
// shade at that alpha reads (a text faded on purpose), it is left as it is.
QColor _readable_ink(const QColor& ink, const QColor& ground, double needed = kReadableContrast);

// What small text aims at where its colour is mended: its thin strokes are
// drawn lighter than its ink, and aimed this high they still read at 3:1 as
// drawn.
constexpr double kSmallTextContrast = 7.0;

// `_readable_ink` for small text: kept when it already reads by `kept_at`,
// else aimed at kSmallTextContrast (at 3:1 where no shade reaches that).
QColor _readable_small_ink(const QColor& ink, const QColor& ground, double kept_at = kReadableContrast);

// A holiday mark's letter on its ground, the ground drawn as set: the colour
// `_contrast_text` gives where it reads at 3:1 on the ground (its alpha not
// counted, as there), else black or white, whichever reads better. A mark
// with no ground at all keeps its letter.
QColor _mark_letter(const QColor& ground, const QColor& letter);

} // namespace brindle
