#include "widget_looks.h"

#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace brindle::test {
namespace {

QString place_of(const QWidget* widget, const QWidget* page)
{
    QStringList names;
    for (const QWidget* w = widget; w && w != page; w = w->parentWidget())
        names.prepend(QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName());
    return names.join(QLatin1Char('/'));
}

QString colours_of(const QPalette& palette)
{
    static constexpr QPalette::ColorRole kRoles[] = {
        QPalette::WindowText, QPalette::Text,      QPalette::ButtonText,      QPalette::Window,         QPalette::Base,
        QPalette::Button,     QPalette::Highlight, QPalette::HighlightedText, QPalette::PlaceholderText};
    QStringList colours;
    for (const QPalette::ColorRole role : kRoles)
        colours << palette.color(QPalette::Active, role).name(QColor::HexArgb);
    return colours.join(QLatin1Char(','));
}

} // namespace

QStringList widget_looks(QWidget* page)
{
    page->ensurePolished();
    QStringList looks;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (w->isWindow())
            continue;
        w->ensurePolished();
        const QFont font = w->font();
        looks << QStringLiteral("%1 | %2 | sheet[%3] | %4 | %5 %6pt %7px w%8")
                     .arg(place_of(w, page), w->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"),
                          w->styleSheet(), colours_of(w->palette()), font.family())
                     .arg(font.pointSizeF())
                     .arg(font.pixelSize())
                     .arg(font.weight());
    }
    std::sort(looks.begin(), looks.end());
    return looks;
}

QString look_differences(const QStringList& restyled, const QStringList& fresh)
{
    QStringList only_restyled = restyled;
    QStringList only_fresh = fresh;
    for (const QString& line : restyled)
        only_fresh.removeOne(line);
    for (const QString& line : fresh)
        only_restyled.removeOne(line);
    if (only_restyled.isEmpty() && only_fresh.isEmpty())
        return {};
    return QStringLiteral("restyled only:\n  %1\nfresh start only:\n  %2")
        .arg(only_restyled.join(QStringLiteral("\n  ")), only_fresh.join(QStringLiteral("\n  ")));
}

} // namespace brindle::test
