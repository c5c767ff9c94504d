#include "Calendar/backtest/bt_name_book.h"

#include <gtest/gtest.h>

using namespace brindle;

namespace {

TEST(BtNameBook, QuoteKeys)
{
    const std::pair<const char*, const char*> cases[] = {
        {"600519", "sh600519"},    {"000001", "sz000001"},
        {"303133", "sz303133"},    {"888888", "bj888888"},
        {"430047", "bj430047"},    {"999999", "sh999999"},
        {"200001", "sh200001"},    {"  SZ000001 ", "sz000001"},
        {"sz.000001", "sz000001"}, {"hk00700", "hk00700"},
        {"000001.SZ", ""},         {"12345", ""},
        {"1234567", ""},           {"", ""},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(_bt_prefixed(QString::fromUtf8(in)), QString::fromUtf8(want)) << in;
    EXPECT_TRUE(_bt_prefixed(QStringLiteral("000001.SZ")).isNull());
}

TEST(BtNameBook, Labels)
{
    EXPECT_EQ(_bt_stock_label(QStringLiteral("600519")), "600519");
    EXPECT_EQ(_bt_stock_label(QStringLiteral("600519"), QStringLiteral("贵州茅台")), "贵州茅台(600519)");
}

TEST(BtNameBook, WatchListFirstAndNamesNeverReplaced)
{
    BtNameBook book;
    book.absorb_watch({
        {QStringLiteral("sz000001"), QStringLiteral("平安银行"), QStringLiteral("1"), false},
        {QStringLiteral("sh600519"), QStringLiteral("贵州茅台"), QStringLiteral("sh600519"), false},
        {QStringLiteral("sh601318"), QStringLiteral("中国平安"), QString(), false},
        {QStringLiteral("sh600000"), QString(), QStringLiteral("600000"), false},
    });
    EXPECT_EQ(book.name(QStringLiteral("000001")), "平安银行");
    EXPECT_EQ(book.name(QStringLiteral("600519")), "贵州茅台");
    EXPECT_EQ(book.name(QStringLiteral("601318")), "中国平安");
    EXPECT_FALSE(book.contains(QStringLiteral("600000")));
    EXPECT_FALSE(book.contains(QStringLiteral("000000")));

    book.absorb_watch({{QStringLiteral("sz000001"), QStringLiteral("别名"), QStringLiteral("000001"), false}});
    QuoteMap reply;
    reply[QStringLiteral("sh600519")].name = QStringLiteral("茅台新名");
    reply[QStringLiteral("sh600000")].name = QStringLiteral("浦发银行");
    reply[QStringLiteral("sz300750")].name = QString();
    EXPECT_EQ(book.absorb_quotes(reply), 1);
    EXPECT_EQ(book.name(QStringLiteral("000001")), "平安银行");
    EXPECT_EQ(book.name(QStringLiteral("600519")), "贵州茅台");
    EXPECT_EQ(book.name(QStringLiteral("600000")), "浦发银行");
    EXPECT_FALSE(book.contains(QStringLiteral("300750")));
}

TEST(BtNameBook, MissingCodesAndTheirKeys)
{
    BtNameBook book;
    book.absorb_watch({{QStringLiteral("sh600519"), QStringLiteral("贵州茅台"), QStringLiteral("600519"), false}});
    const QStringList codes{QStringLiteral("600519"), QStringLiteral("000001"), QStringLiteral("000001"),
                            QStringLiteral("sh600519"), QStringLiteral("12345")};
    const QStringList missing = book.missing(codes);
    EXPECT_EQ(missing, (QStringList{"000001", "sh600519", "12345"}));
    EXPECT_EQ(BtNameBook::quote_keys(missing), (QStringList{"sz000001", "sh600519"}));
}

} // namespace
