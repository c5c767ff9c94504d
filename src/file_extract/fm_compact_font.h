#pragma once
// The largest size of a font whose lines, Chinese glyphs and descenders
// included, fit a row of a given height: the grid's compact rows show their
// texts in it instead of cutting off underscores and the bottom of "g".
#include <QFont>

namespace brindle {

inline constexpr int kFmMinPixelSize = 6;

// `base` itself when it fits; never smaller than kFmMinPixelSize.
QFont fm_font_fitting(const QFont& base, int row_height);

// The height of one laid-out line of Chinese and Latin text with
// descenders and an underscore in `font` (fallback fonts included).
int fm_line_height(const QFont& font);

} // namespace brindle
