#include "schedule_mode/ui/name_mark_elide.h"

namespace brindle::schedule_mode {

QString elide_keeping_name(const QFontMetrics& metrics, const QString& text, const QString& mark, int width)
{
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    if (mark.isEmpty() || !text.endsWith(mark) || text.size() == mark.size())
        return metrics.elidedText(text, Qt::ElideLeft, width);
    const QString name = text.chopped(mark.size());
    const int room = width - metrics.horizontalAdvance(name);
    if (room < 0) {
        // The name keeps its end, as any name too wide, and the mark its
        // opening, so the entry still reads as marked.
        const QString opening = mark.left(1) + QChar(0x2026);
        const QString end = metrics.elidedText(name, Qt::ElideLeft, width - metrics.horizontalAdvance(opening));
        // Too narrow to keep any of the name beside it: the name alone.
        if (end.size() < 2)
            return metrics.elidedText(name, Qt::ElideLeft, width);
        return end + opening;
    }
    if (room < metrics.horizontalAdvance(QChar(0x2026)))
        return name;
    return name + metrics.elidedText(mark, Qt::ElideRight, room);
}

} // namespace brindle::schedule_mode
