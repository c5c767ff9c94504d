#include "Calendar/core/widget_style_sheet.h"

#include <QWidget>

namespace brindle {

const QString _TIP_CSS = QStringLiteral(
    "QToolTip{background-color:#ffffff;color:#000000;border:1px solid #bdbdbd;padding:4px 6px;}");

QString _tooltip_safe_sheet(const QString& sheet)
{
    if (sheet.isEmpty() || sheet.contains(QLatin1String("tooltip"), Qt::CaseInsensitive))
        return sheet;
    qsizetype end = sheet.size();
    while (end > 0) {
        const QChar c = sheet.at(end - 1);
        if (c != QLatin1Char(';') && c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char('\n'))
            break;
        --end;
    }
    const QString body = sheet.left(end);
    if (body.contains(QLatin1Char('{')))
        return body + QLatin1Char('\n') + _TIP_CSS;
    return body + QLatin1Char(';') + _TIP_CSS;
}

void set_widget_style_sheet(QWidget* widget, const QString& sheet)
{
    if (!widget)
        return;
    // Setting the same sheet again re-polishes the widget and its children
    // for nothing; refreshes that restyle whole panels do it a lot.
    const QString safe = _tooltip_safe_sheet(sheet);
    if (widget->styleSheet() != safe)
        widget->setStyleSheet(safe);
}

} // namespace brindle
