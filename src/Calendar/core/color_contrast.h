#pragma once
// Text colour for a user-chosen background: the preferred colour when its
// WCAG contrast ratio is at least 3.0, else white or black by the
// background's luminance.
#include <QColor>
#include <QString>

namespace brindle {

// WCAG 2.0 relative luminance, 0.0 (black) to 1.0 (white).
double _color_luminance(const QColor& qc);

// The colour to draw text in, as "#rrggbb" in lower case.
QString _contrast_text(const QColor& bg, const QColor& preferred = QColor(0, 0, 0));

} // namespace brindle
