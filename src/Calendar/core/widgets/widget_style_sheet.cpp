#include "Calendar/core/widgets/widget_style_sheet.h"

#include <QVariantMap>
#include <QWidget>

namespace brindle {

const QString _TIP_CSS =
    QStringLiteral("QToolTip{background-color:#ffffff;color:#000000;border:1px solid #bdbdbd;padding:4px 6px;}");

namespace widget_style_sheet_detail {

// Whether the sheet says "tooltip" in any case. Only ASCII letters fold to
// these letters, so an ASCII comparison gives Qt's case-insensitive answer,
// several times faster: every restyle asks this of every sheet it sets.
bool mentions_tooltip(const QString& sheet)
{
    static constexpr char16_t kWord[] = u"tooltip";
    constexpr qsizetype kLength = 7;
    const char16_t* text = reinterpret_cast<const char16_t*>(sheet.utf16());
    for (qsizetype i = 0, last = sheet.size() - kLength; i <= last; ++i) {
        qsizetype k = 0;
        while (k < kLength && char16_t(text[i + k] | 0x20) == kWord[k])
            ++k;
        if (k == kLength)
            return true;
    }
    return false;
}

} // namespace widget_style_sheet_detail

QString _tooltip_safe_sheet(const QString& sheet)
{
    if (sheet.isEmpty() || widget_style_sheet_detail::mentions_tooltip(sheet))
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

void set_widget_style_sheet_part(QWidget* widget, const char* part, const QString& sheet)
{
    set_widget_style_sheet_parts(widget, {{part, sheet}});
}

void set_widget_style_sheet_parts(QWidget* widget, std::initializer_list<StyleSheetPart> changed)
{
    if (!widget)
        return;
    static const char* const kPartsProperty = "brindle_sheet_parts";
    QVariantMap parts = widget->property(kPartsProperty).toMap();
    for (const StyleSheetPart& part : changed) {
        if (part.sheet.isEmpty())
            parts.remove(QString::fromLatin1(part.name));
        else
            parts.insert(QString::fromLatin1(part.name), part.sheet);
    }
    widget->setProperty(kPartsProperty, parts);
    if (parts.size() == 1) {
        set_widget_style_sheet(widget, parts.first().toString());
        return;
    }
    QString whole;
    for (auto it = parts.cbegin(); it != parts.cend(); ++it) {
        const QString text = it.value().toString();
        // Alone, Qt reads a sheet without selectors as one rule for every widget.
        whole += text.contains(QLatin1Char('{')) ? text : QStringLiteral("* { %1 }").arg(text);
        whole += QLatin1Char('\n');
    }
    set_widget_style_sheet(widget, whole);
}

} // namespace brindle
