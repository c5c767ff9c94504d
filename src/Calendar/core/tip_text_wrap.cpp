#include "Calendar/core/tip_text_wrap.h"

#include <QStringList>

namespace brindle {

namespace {

// The lines of the wrapped text.
QStringList wrapped_pieces(const QString& text, int width, const QString& separators, QChar shown)
{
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

    // A line closed at a separator keeps it at its end: no character of the
    // text is lost to the wrap (a URL's "//", a root's "/").
    QStringList lines;
    QString line;
    bool first = true;
    for (const QString& seg : segments) {
        const QString candidate = first ? seg : line + shown + seg;
        if (!first && candidate.size() > width && !line.isEmpty()) {
            lines << line + shown;
            line = seg;
        } else {
            line = candidate;
        }
        first = false;
    }
    if (!line.isEmpty())
        lines << line;

    // A long line is cut in pieces of `width`; the separator closing it
    // stays on its last piece.
    QStringList pieces;
    for (const QString& l : lines) {
        const bool closed = l.size() > width && l.endsWith(shown);
        const QString body = closed ? l.chopped(1) : l;
        for (qsizetype at = 0; at < body.size(); at += width)
            pieces << body.mid(at, width);
        if (closed)
            pieces.last() += shown;
    }
    return pieces;
}

} // namespace

QString _wrap_tip_text(const QString& text, int width, const QString& separators, QChar shown)
{
    if (width <= 0 || text.isEmpty() || text.size() <= width)
        return text;
    return wrapped_pieces(text, width, separators, shown).join(QLatin1Char('\n'));
}

} // namespace brindle
