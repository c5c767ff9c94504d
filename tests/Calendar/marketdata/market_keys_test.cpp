// Instrument keys, service forms and the number rules of the replies.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Calendar/marketdata/market_keys.h"
#include "Calendar/marketdata/market_number.h"

namespace brindle {
namespace {

using J = nlohmann::ordered_json;

TEST(MarketKeys, SplitCode)
{
    const struct {
        QString in;
        QString prefix;
        QString code;
    } cases[] = {
        {"sh600519", "sh", "600519"},  {"  SH600519 ", "sh", "600519"},
        {"600519", "sh", "600519"},    {"000001", "sz", "000001"},
        {"510300", "sh", "510300"},    {"830799", "sh", "830799"},
        {"bj430047", "bj", "430047"},  {"1.600519", "sh", "600519"},
        {"0.000001", "sz", "000001"},  {"2.600519", "sz", "600519"},
        {"600519.sh", "sz", ""},       {"1.", "sh", ""},
        {"hk00700", "", ""},           {"nf_IF0", "", ""},
        {"sh6005190", "sz", "005190"}, {"", "", ""},
    };
    for (const auto& c : cases) {
        const auto [prefix, code] = _market_split_code(c.in);
        EXPECT_EQ(prefix, c.prefix) << c.in.toStdString();
        EXPECT_EQ(code, c.code) << c.in.toStdString();
    }
}

TEST(MarketKeys, ServiceForms)
{
    EXPECT_EQ(_market_secid("sh600519"), "1.600519");
    EXPECT_EQ(_market_secid("sz000001"), "0.000001");
    EXPECT_EQ(_market_secid("bj430047"), "0.430047");
    EXPECT_EQ(_market_secid("hk00700"), "");
    EXPECT_EQ(_market_secid("nf_IF0"), "");
    EXPECT_EQ(_market_secid("1.6005"), "1.6005");
    EXPECT_EQ(_market_sina_symbol("sh600519"), "sh600519");
    EXPECT_EQ(_market_sina_symbol("bj430047"), "sz430047");
    EXPECT_EQ(_market_sina_symbol("hk00700"), "");

    EXPECT_TRUE(_market_is_futures("nf_IF0"));
    EXPECT_TRUE(_market_is_futures(" NF_ic0"));
    EXPECT_FALSE(_market_is_futures("IF0"));
    EXPECT_FALSE(_market_is_futures("sh600519"));
    EXPECT_FALSE(_market_is_futures(""));
    EXPECT_EQ(_market_fut_symbol("nf_if0"), "IF0");
    EXPECT_EQ(_market_fut_symbol("nf_IF-0"), "IF0");
    EXPECT_EQ(_market_fut_symbol("IM0"), "IM0");
    EXPECT_EQ(_market_fut_symbol(QString()), "");

    EXPECT_TRUE(market_key_is_safe("sh600519"));
    EXPECT_TRUE(market_key_is_safe("nf_IF0"));
    for (const char* bad : {"sh600519&x=1", "sh 600519", "sh600519#", "", "沪指", "a/b"})
        EXPECT_FALSE(market_key_is_safe(QString::fromUtf8(bad))) << bad;
}

TEST(MarketKeys, JsonpPayloadAndDates)
{
    const QString shell = "/*<script>location.href='//sina.com';</script>*/\nvar _IF0=([[\"09:30\",1],[\"09:31\",2]]);";
    const auto payload = _sina_jsonp_payload(shell);
    ASSERT_TRUE(payload);
    EXPECT_EQ(*payload, "[[\"09:30\",1],[\"09:31\",2]]");
    EXPECT_TRUE(J::parse(payload->toStdString()).is_array());
    EXPECT_FALSE(_sina_jsonp_payload("var _IF0=[1,2];"));
    EXPECT_FALSE(_sina_jsonp_payload("]) then =([1"));

    EXPECT_EQ(_market_dt12("2025-01-02"), "2025-01-02");
    EXPECT_EQ(_market_dt12("20250102"), "20250102");
    EXPECT_EQ(_market_dt12("2025-01-02 09:35"), "202501020935");
    EXPECT_EQ(_market_dt12("2025-01-02 09:35:00"), "202501020935");
    EXPECT_EQ(_market_dt12("20250102093500"), "202501020935");
    EXPECT_EQ(_market_dt12(QString()), "");
}

TEST(MarketNumbers, ReadingAndWriting)
{
    EXPECT_FALSE(_market_num(J("-")));
    EXPECT_FALSE(_market_num(J("")));
    EXPECT_FALSE(_market_num(J()));
    EXPECT_EQ(_market_num(J("12.5")), 12.5);
    EXPECT_EQ(_market_num(J(3)), 3.0);
    EXPECT_EQ(_market_num(J(" 7 ")), 7.0);
    EXPECT_EQ(_market_num(J("+2")), 2.0);
    EXPECT_EQ(_market_num(J("1e3")), 1000.0);
    for (const char* bad : {"abc", "12.5x", "nan", "inf", "-inf", "1 2", "--1", "+", "."})
        EXPECT_FALSE(_market_num(J(bad))) << bad;
    EXPECT_FALSE(_market_num(J::array({1})));
    EXPECT_FALSE(_market_num(J::object()));

    // Two decimals, half to even on the exact binary value, like printf.
    EXPECT_EQ(MarketNumber::fixed2(1.2), "1.20");
    EXPECT_EQ(MarketNumber::fixed2(2.675), "2.67"); // 2.67499999...
    EXPECT_EQ(MarketNumber::fixed2(0.125), "0.12"); // exact tie, to even
    EXPECT_EQ(MarketNumber::fixed2(0.375), "0.38");
    EXPECT_EQ(MarketNumber::fixed2(-3.14159), "-3.14");
    EXPECT_EQ(MarketNumber::fixed2(10.0 / 390.0 * 100.0), "2.56");

    EXPECT_EQ(MarketNumber::count(J(2)), 2);
    EXPECT_EQ(MarketNumber::count(J(2.9)), 2);
    EXPECT_EQ(MarketNumber::count(J(-2.9)), -2);
    EXPECT_EQ(MarketNumber::count(J("500")), 500);
    EXPECT_FALSE(MarketNumber::count(J("5.5")));
    EXPECT_FALSE(MarketNumber::count(J("many")));
    EXPECT_FALSE(MarketNumber::count(J()));
}

} // namespace
} // namespace brindle
