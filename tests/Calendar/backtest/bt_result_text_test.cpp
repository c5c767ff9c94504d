#include "Calendar/backtest/bt_record_values.h"
#include "Calendar/backtest/bt_result_text.h"

#include <gtest/gtest.h>

using namespace brindle;

namespace {

Json parsed(const char* text)
{
    return Json::parse(text);
}

TEST(BtResultText, WholeOrTwoDecimals)
{
    // clang-format off
    const std::pair<double, const char*> cases[] = {
        {1.0, "1"},       {1.5, "1.50"},   {0.25, "0.25"},        {2.0000000001, "2"},
        {2.000000002, "2.00"}, {0.5, "0.50"}, {-1.0, "-1"},        {-0.0, "0"},
        {33.3, "33.30"},  {50.0, "50"},
    };
    // clang-format on
    for (const auto& [v, want] : cases)
        EXPECT_EQ(bt_whole_text(v), QString::fromUtf8(want)) << v;
}

TEST(BtResultText, QuantityTexts)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"100.0", "100"},   {"-200.0", "-200"},       {"99.9999999999", "100"}, {"100.000000001", "100.00"},
        {"12.5", "12.50"},  {"33.333", "33.33"},      {"100", "100"},           {"\"abc\"", "abc"},
        {"\"150\"", "150"}, {"null", ""},
    };
    // clang-format on
    for (const auto& [in, want] : cases)
        EXPECT_EQ(_q(parsed(in)), QString::fromUtf8(want)) << in;
}

TEST(BtResultText, TradeTimes)
{
    const std::pair<const char*, const char*> cases[] = {
        {"\"2025-01-02 09:35\"", "20250102 09:35"},
        {"\"2025-01-02 09:35:00\"", "20250102 09:35"},
        {"\"20250102093500\"", "20250102 09:35"},
        {"202501020935", "20250102 09:35"},
        {"\"20250102093\"", "20250102 00:00"},
        {"\"2025-01-02\"", "20250102 00:00"},
        {"20250102", "20250102 00:00"},
        {"\"2025/01/02\"", "2025/01/02"},
        {"\"2025-01-02T09:35\"", "20250102T0935"},
    };
    for (const auto& [in, want] : cases)
        EXPECT_EQ(_fmt_time(parsed(in)), QString::fromUtf8(want)) << in;
}

TEST(BtResultText, MoneyAndPositionTexts)
{
    const QString dash = QString(QChar(0x2014));
    EXPECT_EQ(_money(parsed("null")), dash);
    EXPECT_EQ(_money(parsed("\"\"")), dash);
    EXPECT_EQ(_money(parsed("\"x\"")), dash);
    EXPECT_EQ(_money(parsed("0")), "0.00");
    EXPECT_EQ(_money(parsed("98765.432")), "98765.43");
    EXPECT_EQ(bt_position_text(parsed("1000.0"), parsed("375.0")), "37.50%");
    EXPECT_EQ(bt_position_text(parsed("0"), parsed("375.0")), "0.00%");
    EXPECT_EQ(bt_position_text(parsed("null"), parsed("375.0")), dash);
    EXPECT_EQ(bt_position_text(parsed("1000"), parsed("\"\"")), dash);
    EXPECT_EQ(bt_position_text(parsed("\"a\""), parsed("1")), dash);
}

TEST(BtRecordValues, PlainTextKeepsTheStoredNumberForm)
{
    // clang-format off
    const std::pair<const char*, const char*> cases[] = {
        {"10", "10"},         {"10.0", "10.0"},        {"12.35", "12.35"},  {"1234.5", "1234.5"},
        {"100000000.0", "100000000.0"}, {"1e16", "1e+16"}, {"0.05", "0.05"}, {"\"B\"", "B"},
        {"true", "True"},
    };
    // clang-format on
    for (const auto& [in, want] : cases)
        EXPECT_EQ(bt_value_text(parsed(in)), QString::fromUtf8(want)) << in;
}

TEST(BtRecordValues, FiguresDefaultToZeroAndRefuseText)
{
    const Json rec = parsed(R"({"a": null, "b": 0, "c": 12.3, "d": "oops", "e": 7})");
    EXPECT_EQ(bt_figure(rec, "a"), 0.0);
    EXPECT_EQ(bt_figure(rec, "b"), 0.0);
    EXPECT_EQ(bt_figure(rec, "c"), 12.3);
    EXPECT_EQ(bt_figure(rec, "e"), 7.0);
    EXPECT_EQ(bt_figure(rec, "missing"), 0.0);
    EXPECT_EQ(bt_figure(parsed("[1]"), "a"), 0.0);
    EXPECT_THROW(bt_figure(rec, "d"), std::invalid_argument);
    EXPECT_FALSE(bt_to_double(parsed("\"0x10\"")).has_value());
    EXPECT_EQ(bt_to_double(parsed("\" 2.5 \"")).value(), 2.5);
}

} // namespace
