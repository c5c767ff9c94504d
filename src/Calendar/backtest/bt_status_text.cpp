#include "Calendar/backtest/bt_status_text.h"

#include <QStringList>

#include <algorithm>

namespace brindle {

namespace {

bool break_after(QChar c)
{
    return c.isSpace() || QStringLiteral("，。；：、）》」").contains(c);
}

// `line` in pieces that each fit `max_width`, at the last good break of each.
QStringList fitted_lines(const QString& line, const QFontMetrics& metrics, int max_width)
{
    QStringList out;
    qsizetype start = 0;
    while (start < line.size()) {
        qsizetype end = start;
        qsizetype last_break = -1;
        while (end < line.size()) {
            const qsizetype next = end + (line.at(end).isHighSurrogate() && end + 1 < line.size() ? 2 : 1);
            if (end > start && metrics.horizontalAdvance(line.mid(start, next - start)) > max_width)
                break;
            end = next;
            if (break_after(line.at(end - 1)))
                last_break = end;
        }
        if (end < line.size() && last_break > start)
            end = last_break;
        out << line.mid(start, end - start);
        start = end;
    }
    return out;
}

} // namespace

QString bt_status_tooltip(const QString& text, const QFontMetrics& metrics, int max_width)
{
    const QString title = QStringLiteral("回测状态");
    if (text.isEmpty())
        return title;
    QStringList lines;
    for (const QString& line : (title + QStringLiteral("：") + text).split(QLatin1Char('\n')))
        lines << (line.isEmpty() ? QStringList{line} : fitted_lines(line, metrics, std::max(1, max_width)));
    return lines.join(QLatin1Char('\n'));
}

QString bt_waiting_status(const QString& progress, const std::optional<bt::ServerWait>& wait)
{
    if (!wait || wait->seconds < kBtShownServerWait)
        return progress;
    return progress
        + QStringLiteral("（等待服务器 %1 回复，已 %2 秒）")
              .arg(QString::fromStdString(wait->server))
              .arg(static_cast<long long>(wait->seconds));
}

} // namespace brindle
