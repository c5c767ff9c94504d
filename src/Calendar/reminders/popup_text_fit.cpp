#include "Calendar/reminders/popup_text_fit.h"

#include <QFontMetrics>
#include <QStringList>
#include <QTextLayout>

#include <algorithm>

namespace brindle {

namespace {

// Where each row of `text` starts when it is broken into rows of at most
// `width`, wrapping anywhere.
QList<int> row_starts(const QString& text, const QFont& font, int width)
{
    QList<int> starts;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts << line.textStart();
    }
    layout.endLayout();
    if (starts.isEmpty())
        starts << 0;
    return starts;
}

} // namespace

QString fit_popup_text(const QString& message, const QFont& font, int width, int height)
{
    if (width <= 0 || height <= 0)
        return message;
    const QFontMetrics metrics(font);
    QStringList lines = message.split(QLatin1Char('\n'));
    const QString title = lines.takeFirst();
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);

    const QList<int> starts = row_starts(title, font, width);
    // The title's rows, the last one that fits taking the rest cut with "…".
    const auto compose = [&](int title_rows) {
        QStringList rows;
        for (int i = 0; i < starts.size() && i < title_rows; ++i) {
            const bool last_room = i + 1 == title_rows;
            const int end = (i + 1 < starts.size() && !last_room) ? starts[i + 1] : int(title.size());
            const QString row = title.mid(starts[i], end - starts[i]).trimmed();
            rows << (last_room ? metrics.elidedText(row, Qt::ElideRight, width) : row);
        }
        return QStringList(rows + lines).join(QLatin1Char('\n'));
    };
    // Rows of other scripts may come from a taller fallback font, so the text
    // is measured as the label draws it, one title row fewer until it fits.
    const int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
    for (int title_rows = int(starts.size()); title_rows > 1; --title_rows) {
        const QString text = compose(title_rows);
        if (metrics.boundingRect(QRect(0, 0, width, 1 << 20), flags, text).height() <= height)
            return text;
    }
    return compose(1);
}

} // namespace brindle
