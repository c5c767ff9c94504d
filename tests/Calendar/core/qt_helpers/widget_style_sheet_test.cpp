#include "Calendar/core/widget_style_sheet.h"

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
        {QStringLiteral("color: red;\r"), QStringLiteral("color: red;\r;") + tip},  // CR is kept
        {QStringLiteral("QToolTip{color:blue;}"), QStringLiteral("QToolTip{color:blue;}")},
        {QStringLiteral("/* no TOOLTIP here */ color:red;"), QStringLiteral("/* no TOOLTIP here */ color:red;")},
        {QString(), QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_tooltip_safe_sheet(c.in), c.out) << c.in.toStdString();

    QLabel label;
    set_widget_style_sheet(&label, QStringLiteral("color: red;"));
    EXPECT_EQ(label.styleSheet(), QStringLiteral("color: red;") + tip);
    set_widget_style_sheet(&label, QString());
    EXPECT_TRUE(label.styleSheet().isEmpty());
}

} // namespace
