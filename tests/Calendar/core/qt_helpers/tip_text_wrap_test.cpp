#include "Calendar/core/tip_text_wrap.h"

#include <gtest/gtest.h>

#include <QStringList>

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
         QStringLiteral("D:\\data\\projects\\2024\\reports\\\nquarterly_summary_final_version.xlsx")},
        {QStringLiteral("/home/user/projects/2024/reports/quarterly_summary_final_version.xlsx"), QStringLiteral("/"),
         QLatin1Char('/'), QStringLiteral("/home/user/projects/2024/reports/\nquarterly_summary_final_version.xlsx")},
        {QStringLiteral("C:\\a\\") + QString(50, QLatin1Char('x')), win_seps, back,
         QStringLiteral("C:\\a\\\n") + QString(44, QLatin1Char('x')) + "\n" + QString(6, QLatin1Char('x'))},
        // A Linux name may hold a backslash: only "/" breaks it.
        {QStringLiteral("/srv/share/odd\\name/") + QString(40, QLatin1Char('y')), QStringLiteral("/"), QLatin1Char('/'),
         QStringLiteral("/srv/share/odd\\name/\n") + QString(40, QLatin1Char('y'))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_wrap_tip_text(c.text, 44, c.separators, c.shown), c.wrapped) << c.text.toStdString();
    EXPECT_EQ(_wrap_tip_text(QString()), QString());
}

// Status texts pass through the same tip: a URL's "//" and a "/" between
// words stay, and each piece is at most the width and its closing separator.
TEST(TipTextWrap, NoCharacterOfTheTextIsLost)
{
    const QString texts[] = {
        QStringLiteral("回测失败：未取到真实行情（网络/行情接口不可用，或股票代码无效），已中止回测，以免用模拟数据"
                       "得出虚假收益。请检查代码后重试。原因：服务器 http://127.0.0.1:18790 已 30 秒无有效回复"),
        QStringLiteral("//server/share/") + QString(60, QChar(0x5b57)) + QStringLiteral("/a//b/"),
        QStringLiteral("回测状态：正在获取行情\n\n等待服务器 http://127.0.0.1:18790/very/long/path 回复，已 12 秒"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const QString wrapped = _wrap_tip_text(text);
        for (const QString& piece : wrapped.split(QLatin1Char('\n')))
            EXPECT_LE(piece.size(), 45) << piece.toStdString();
        EXPECT_EQ(QString(wrapped).remove(QLatin1Char('\n')), QString(text).remove(QLatin1Char('\n')));
    }
}
