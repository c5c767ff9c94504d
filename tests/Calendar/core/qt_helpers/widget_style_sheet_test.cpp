#include "Calendar/core/widgets/widget_style_sheet.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace brindle;

namespace {

TEST(WidgetStyleSheet, TooltipRuleIsAppendedUnlessTheSheetStylesTooltips)
{
    const QString tip = _TIP_CSS;
    struct Case {
        QString in;
        QString out;
    };
    const Case cases[] = {
        {QStringLiteral("QLabel{color:red;}\n \n"), QStringLiteral("QLabel{color:red;}\n") + tip},
        {QStringLiteral("color: red; \t"), QStringLiteral("color: red;") + tip},
        {QStringLiteral("color: red;;\n"), QStringLiteral("color: red;") + tip},
        {QStringLiteral("color: red;\r"), QStringLiteral("color: red;\r;") + tip}, // CR is kept
        {QStringLiteral("QToolTip{color:blue;}"), QStringLiteral("QToolTip{color:blue;}")},
        {QStringLiteral("/* no TOOLTIP here */ color:red;"), QStringLiteral("/* no TOOLTIP here */ color:red;")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_tooltip_safe_sheet(c.in), c.out) << c.in.toStdString();

    // Whether a sheet styles tooltips is Qt's case-insensitive answer, also
    // for letters outside ASCII that look or fold alike.
    for (const QString& in :
         {QStringLiteral("QTOOLTIP{}"), QStringLiteral("qToolTiP {color:red;}"), QStringLiteral("tooltip"),
          QStringLiteral("tooltipx"), QStringLiteral("tooltı"), QString::fromUtf8("TOOLTÄ°P {}"),
          QString::fromUtf8("tooltıp {}"), QString::fromUtf8("ï¼´OOLTIP {}"), QStringLiteral("toolti"),
          QStringLiteral("to oltip"), QStringLiteral("ttooltip;"), QStringLiteral("TOOLTIp")}) {
        const bool styles_tooltips = in.contains(QLatin1String("tooltip"), Qt::CaseInsensitive);
        EXPECT_EQ(_tooltip_safe_sheet(in) == in, styles_tooltips) << in.toStdString();
    }

    QLabel label;
    set_widget_style_sheet(&label, QStringLiteral("color: red;"));
    EXPECT_EQ(label.styleSheet(), QStringLiteral("color: red;") + tip);
    set_widget_style_sheet(&label, QString());
    EXPECT_TRUE(label.styleSheet().isEmpty());
}

} // namespace
