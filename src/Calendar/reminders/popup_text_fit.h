#pragma once
// A notification text laid out for a fixed area: the first line (the title)
// wraps anywhere, also inside long words, and is cut with "…" when it would
// need more rows than the area has; the lines after it (the time) each keep
// one row of their own, so they always stay visible.
#include <QString>

class QFont;

namespace brindle {

QString fit_popup_text(const QString& message, const QFont& font, int width, int height);

} // namespace brindle
