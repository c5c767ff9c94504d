#include "Calendar/core/tip_text_wrap.h"

#include <gtest/gtest.h>

using namespace brindle;

TEST(TipTextWrap, BreaksAtSeparatorsThenAtTheWidth)
{
    const QString win_seps = QStringLiteral("/\\");
    const QChar back = QLatin1Char('\\');
    struct Case {
        QString text;
        QString separators;
        QChar shown;
        QString wrapped;
    } cases[] = {
        {QString(44, QLatin1Char('a')), win_seps, back, QString(44, QLatin1Char('a'))},
        {QString(45, QLatin1Char('a')), win_seps, back, QString(44, QLatin1Char('a')) + "\na"},
        {QStringLiteral("D:/data/projects/2024/reports/quarterly_summary_final_version.xlsx"), win_seps, back,
         QStringLiteral("D:\\data\\projects\\2024\\reports\nquarterly_summary_final_version.xlsx")},
        {QStringLiteral("/home/user/projects/2024/reports/quarterly_summary_final_version.xlsx"), QStringLiteral("/"),
         QLatin1Char('/'), QStringLiteral("home/user/projects/2024/reports\nquarterly_summary_final_version.xlsx")},
        {QStringLiteral("C:\\a\\") + QString(50, QLatin1Char('x')), win_seps, back,
         QStringLiteral("C:\\a\n") + QString(44, QLatin1Char('x')) + "\n" + QString(6, QLatin1Char('x'))},
        // A Linux name may hold a backslash: only "/" breaks it.
        {QStringLiteral("/srv/share/odd\\name/") + QString(40, QLatin1Char('y')), QStringLiteral("/"), QLatin1Char('/'),
         QStringLiteral("srv/share/odd\\name\n") + QString(40, QLatin1Char('y'))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_wrap_tip_text(c.text, 44, c.separators, c.shown), c.wrapped) << c.text.toStdString();
    EXPECT_EQ(_wrap_tip_text(QString()), QString());
}
