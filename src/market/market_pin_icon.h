#pragma once
// The pin mark of the quote table's first column: a bar with an upward
// arrow under it, stroked in one colour on a transparent square.
#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace brindle {

// The painted square; its side is the larger of 24 and `size`.
QPixmap top_icon_pixmap(const QColor& color, int size = 24);
QIcon create_top_icon(const QColor& color, int size = 24);

} // namespace brindle
