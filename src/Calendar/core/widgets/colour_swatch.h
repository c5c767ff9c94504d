#pragma once
// A colour button of the style settings shows the colour it stands for as its
// ground, and its label in the text colour `_contrast_text` gives on it, so a
// dark pick never leaves the label dark on dark.
#include <QColor>
#include <QString>

namespace brindle {

// The button's style sheet for `colour`.
QString colour_swatch_sheet(const QColor& colour);

} // namespace brindle
