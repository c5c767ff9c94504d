#pragma once
// An empty box's hint text (its placeholder) is drawn by the toolkit in the
// box's text colour at half strength: on a white search box with dark grey
// text that reads at 2.9:1, on a see-through box less. These keep the hint in
// its nearest shade that reads at 3:1, across every restyle of the box.
#include <QColor>

class QWidget;

namespace brindle {

// The hint's colour as the toolkit draws it (`text` at half strength) on
// `ground` (see-through grounds judged over any desktop), in its nearest
// shade that reads there; at full strength where no half-strength one can.
QColor readable_placeholder_color(const QColor& text, const QColor& ground);

// Draws the hint of `box` (a line edit or text edit) in `color` from now on;
// a later style sheet or palette change does not undo it.
void keep_placeholder_color(QWidget* box, const QColor& color);

} // namespace brindle
