#include "Calendar/core/tip_text_wrap.h"

#include <QStringList>

namespace brindle {

QString _wrap_tip_text(const QString& text, int width, const QString& separators, QChar shown)
{
    if (width <= 0 || text.isEmpty() || text.size() <= width)
        return text;
    QStringList segments;
    QString current_segment;
    for (const QChar c : text) {
        if (separators.contains(c)) {
            segments << current_segment;
            current_segment.clear();
        } else {
            current_segment += c;
        }
    }
    segments << current_segment;

    QStringList lines;
    QString line;
    for (const QString& seg : segments) {
        const QString candidate = line.isEmpty() ? seg : line + shown + seg;
        if (candidate.size() > width && !line.isEmpty()) {
            lines << line;
            line = seg;
        } else {
            line = candidate;
        }
    }
    if (!line.isEmpty())
        lines << line;

    QStringList pieces;
    for (const QString& l : lines)
        for (qsizetype at = 0; at < l.size(); at += width)
            pieces << l.mid(at, width);
    return pieces.join(QLatin1Char('\n'));
}

} // namespace brindle
