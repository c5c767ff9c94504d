#pragma once
// Tooltip texts are mostly paths without blanks, which native tooltips never
// break: this wraps them at path separators first and at a fixed width
// after that.
#include <QString>

namespace brindle {

// `text` unchanged when it has at most `width` characters; else split at
// every character of `separators` (each shown as `shown`), segments packed
// greedily into lines of at most `width` (the separator at which a line
// closes ends that line), longer lines cut into pieces of `width`, all
// joined by "\n"; line breaks in the text are ordinary characters. Every
// character of the text is kept.
QString _wrap_tip_text(const QString& text, int width = 44, const QString& separators = QStringLiteral("/"),
                       QChar shown = QLatin1Char('/'));

} // namespace brindle
