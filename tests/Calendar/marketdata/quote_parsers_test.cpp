// Quote answers of the four services, in the documented shapes and broken.
#include <gtest/gtest.h>

#include <QStringList>

#include "Calendar/marketdata/quote_parsers.h"

namespace brindle {
namespace {

// A Tencent statement with `n` "~" fields: name, code, price, change (31),
// percent (32), turnover (38) and, from 50 fields on, field 49.
QString tencent_statement(const QString& key, int n, const QString& price = "1700.50", const QString& vrr = "1.2")
{
    QStringList f;
    for (int i = 0; i < n; ++i)
        f << QString::number(i);
    f[1] = "贵州茅台";
    f[2] = key.right(6);
    f[3] = price;
    f[31] = "-12.500";
    f[32] = "-0.73";
    f[38] = "0.25";
    if (n > 49)
        f[49] = vrr;
    return QStringLiteral("v_%1=\"%2\";\n").arg(key, f.join('~'));
}

QString sina_statement(const QString& symbol, int n, const QString& pre, const QString& price)
{
    QStringList f;
    for (int i = 0; i < n; ++i)
        f << "0";
    f[0] = "平安银行";
    f[2] = pre;
    f[3] = price;
    return QStringLiteral("var hq_str_%1=\"%2\";\n").arg(symbol, f.join(','));
}

QString sina_future_statement(const QString& key, int n, const QString& price, const QString& settle,
                              const QString& close, const QString& name = "沪深300指数期货")
{
    QStringList f;
    for (int i = 0; i < n; ++i)
        f << "";
    f[0] = "3950.0";
    f[3] = price;
    f[13] = close;
    f[14] = settle;
    if (n > 49)
        f[49] = name;
    return QStringLiteral("var hq_str_%1=\"%2\";\n").arg(key, f.join(','));
}

const QuoteRecord kSuspended{"", "", "停牌", "--", "--", "--", "--", true};

QuoteRecord suspended(const QString& name, const QString& code)
{
    QuoteRecord r = kSuspended;
    r.name = name;
    r.code = code;
    return r;
}

TEST(QuoteParsers, TencentFieldCountsAndTexts)
{
    EXPECT_FALSE(_parse_quotes_tencent(tencent_statement("sh600519", 39)));
    auto m40 = _parse_quotes_tencent(tencent_statement("sh600519", 40));
    ASSERT_TRUE(m40);
    const QuoteRecord& r = m40->at("sh600519");
    EXPECT_EQ(r, (QuoteRecord{"贵州茅台", "600519", "1700.50", "-12.500", "-0.73", "0.25", "--", false}));
    EXPECT_EQ(_parse_quotes_tencent(tencent_statement("sh600519", 49))->at("sh600519").vrr, "--");
    EXPECT_EQ(_parse_quotes_tencent(tencent_statement("sh600519", 50))->at("sh600519").vrr, "1.20");
    EXPECT_EQ(_parse_quotes_tencent(tencent_statement("sh600519", 50, "1", ""))->at("sh600519").vrr, "--");
    EXPECT_EQ(_parse_quotes_tencent(tencent_statement("sh600519", 50, "1", "n/a"))->at("sh600519").vrr, "--");

    EXPECT_EQ(_parse_quotes_tencent(tencent_statement("sz000001", 50, "0.00"))->at("sz000001"),
              suspended("贵州茅台", "000001"));
    EXPECT_FALSE(_parse_quotes_tencent(tencent_statement("sz000001", 50, "0.000"))->at("sz000001").suspended);

    // The later statement of a key wins; a variable without v_ is the key.
    const QString two = tencent_statement("sh600519", 40, "1.00") + tencent_statement("sh600519", 40, "2.00")
        + tencent_statement("x", 40).mid(2);
    const auto both = _parse_quotes_tencent(two);
    ASSERT_TRUE(both);
    EXPECT_EQ(both->at("sh600519").price, "2.00");
    EXPECT_EQ(both->count("x"), 1u);
}

TEST(QuoteParsers, EastMoneyListObjectAndHoles)
{
    const QString list = R"({"data":{"diff":[
        {"f2":1700.5,"f3":-0.73,"f4":-12.5,"f8":"-","f10":1.234,"f12":"600519","f13":1,"f14":"贵州茅台"},
        {"f2":"-","f12":"000001","f13":0,"f14":"平安银行"},
        {"f2":5.1,"f12":"430047","f13":0},
        {"f2":3,"f12":"12345","f13":1},
        {"f2":0,"f12":"000002","f13":2,"f14":""},
        7]}})";
    const auto m = _parse_quotes_em(list);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->size(), 4u);
    EXPECT_EQ(m->at("sh600519"),
              (QuoteRecord{"贵州茅台", "600519", "1700.50", "-12.50", "-0.73", "--", "1.23", false}));
    EXPECT_EQ(m->at("sz000001"), suspended("平安银行", "000001"));
    EXPECT_EQ(m->at("sz430047").name, "430047");
    EXPECT_EQ(m->at("sz000002"), suspended("000002", "000002"));

    const QString as_object = R"({"data":{"diff":{
        "0":{"f2":1700.5,"f3":-0.73,"f4":-12.5,"f8":"-","f10":1.234,"f12":"600519","f13":1,"f14":"贵州茅台"},
        "1":{"f2":"-","f12":"000001","f13":0,"f14":"平安银行"},
        "2":{"f2":5.1,"f12":"430047","f13":0},
        "3":{"f2":3,"f12":"12345","f13":1},
        "4":{"f2":0,"f12":"000002","f13":2,"f14":""},
        "5":7}}})";
    const auto m2 = _parse_quotes_em(as_object);
    ASSERT_TRUE(m2);
    EXPECT_EQ(*m2, *m);

    EXPECT_FALSE(_parse_quotes_em(R"({"data":null})"));
    EXPECT_FALSE(_parse_quotes_em(R"({"data":{"diff":"x"}})"));
    EXPECT_FALSE(_parse_quotes_em(R"({})"));
    for (const char* bad : {"", "{", "<html>", "[1,2]", "null", R"({"data":[1]})", R"({"data":"x"})"})
        EXPECT_THROW(_parse_quotes_em(bad), std::runtime_error) << bad;
}

TEST(QuoteParsers, SinaStocks)
{
    EXPECT_FALSE(_parse_quotes_sina(sina_statement("sz000001", 31, "10", "11")));
    const auto m =
        _parse_quotes_sina(sina_statement("sz000001", 32, "10", "11") + sina_statement("sh600000", 33, "0", "8")
                           + sina_statement("sh600001", 32, "", "8") + sina_statement("sz430047", 32, "9", "0")
                           + "var hq_str_sh6000=\"a,b\";" + "var hq_str_sz000002=\"\";");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->size(), 4u);
    EXPECT_EQ(m->at("sz000001"), (QuoteRecord{"平安银行", "000001", "11.00", "1.00", "10.00", "--", "--", false}));
    EXPECT_EQ(m->at("sh600000").change, "0.00");
    EXPECT_EQ(m->at("sh600000").pct, "0.00");
    EXPECT_EQ(m->at("sh600001").pct, "0.00");
    EXPECT_EQ(m->at("sz430047"), suspended("平安银行", "430047"));
}

TEST(QuoteParsers, SinaFutures)
{
    EXPECT_FALSE(_parse_quotes_sina_futures(sina_future_statement("nf_IF0", 49, "400", "390", "395")));
    const auto m = _parse_quotes_sina_futures(sina_future_statement("nf_IF0", 50, "400", "390", "395"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->at("nf_IF0"), (QuoteRecord{"沪深300指数期货", "IF0", "400.00", "10.00", "2.56", "--", "--", false}));

    EXPECT_EQ(_parse_quotes_sina_futures(sina_future_statement("nf_IF0", 50, "400", "0", "395"))->at("nf_IF0").change,
              "5.00");
    EXPECT_EQ(_parse_quotes_sina_futures(sina_future_statement("nf_IF0", 50, "400", "", ""))->at("nf_IF0").pct, "0.00");
    for (const char* price : {"", "-", "0"})
        EXPECT_EQ(_parse_quotes_sina_futures(sina_future_statement("nf_IH0", 50, price, "390", "395"))->at("nf_IH0"),
                  suspended("沪深300指数期货", "IH0"))
            << price;
    EXPECT_EQ(_parse_quotes_sina_futures(sina_future_statement("nf_IC0", 50, "1", "1", "1", ""))->at("nf_IC0").name,
              "3950.0");
    QString no_names = sina_future_statement("nf_IF0", 50, "1", "1", "1", "");
    no_names.replace("\"3950.0,", "\",");
    EXPECT_EQ(_parse_quotes_sina_futures(no_names)->at("nf_IF0").name, "IF0");
    const auto later = _parse_quotes_sina_futures(sina_future_statement("nf_IF0", 50, "1", "1", "1")
                                                  + sina_future_statement("nf_IF0", 50, "2", "1", "1")
                                                  + sina_future_statement("nf_IM0", 50, "3", "1", "1"));
    EXPECT_EQ(later->at("nf_IF0").price, "2.00");
    EXPECT_EQ(later->size(), 2u) << "a contract that was not asked for is kept under its own key";
}

TEST(QuoteParsers, HostileBodiesNeverCrash)
{
    const QString bodies[] = {
        "",
        ";;;",
        "=",
        "v_=\"\"",
        QString(100000, '~'),
        QString("v_a=\"") + QString(60, '~'),
        "var hq_str_nf_IF0=\"" + QString(80, ',') + "\"",
        "\xff\xfe",
        QString(5000, '"'),
        "var hq_str_sz000001=\"" + QString(40, ',') + "\"",
    };
    for (const QString& b : bodies) {
        EXPECT_NO_THROW((void)_parse_quotes_tencent(b));
        EXPECT_NO_THROW((void)_parse_quotes_sina(b));
        EXPECT_NO_THROW((void)_parse_quotes_sina_futures(b));
        try {
            (void)_parse_quotes_em(b);
        } catch (const std::runtime_error&) {
        }
    }
    // Fields that are no numbers give suspended records, never garbage.
    EXPECT_TRUE(_parse_quotes_sina("var hq_str_sz000001=\"" + QString(40, ',') + "\"")->at("sz000001").suspended);
}

} // namespace
} // namespace brindle
