#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>

#include <cstdio>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "bt_core/bar_record.h"
#include "bt_core/engine_tables.h"
#include "bt_core/exact_numbers.h"
#include "bt_core/stock_codes.h"

namespace brindle::bt {
namespace {

TEST(FrequencyLabels, MinutesAndMinuteTokens)
{
    struct Case {
        const char* text;
        int minutes;
        bool minute_token;
    };
    // clang-format off
    const Case cases[] = {
        {"1M", 0, false}, {"M", 0, false},      {"1m", 1, true},     {"5M", 5, true},      {"1MIN", 1, true},
        {"1W", 0, false}, {"1w", 0, false},     {"week", 0, false},  {"D", 0, false},      {"Day", 0, false},
        {"1d", 0, false}, {"10分钟", 0, true},  {"120m", 0, true},   {"0m", 0, false},     {"m", 0, false},
        {"min", 0, false}, {"60", 0, false},    {"5 分钟", 5, true}, {"", 0, false},       {"日线", 0, false},
        {" 15min ", 15, true}, {"30分钟", 30, true}, {"60m", 60, true}, {"月线", 0, false}, {"１０m", 0, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(freq_minutes(c.text), c.minutes) << c.text;
        EXPECT_EQ(_is_minute_token(c.text), c.minute_token) << c.text;
    }
}

TEST(StockCodes, NormaliseAndParse)
{
    // clang-format off
    const std::pair<std::optional<std::string>, std::string> norm[] = {
        {"sh600000", "600000"}, {"600000.SH", "600000"}, {"600000.sh", "600000"}, {"BJ830799", "830799"},
        {"  000001 ", "000001"}, {"12345", "12345"},     {"1234567", "234567"},  {"abc", ""},
        {std::nullopt, ""},      {"1", "1"},              {"０００００１", "０００００１"},
    };
    // clang-format on
    for (const auto& [in, out] : norm)
        EXPECT_EQ(_norm_code(in), out) << in.value_or("<none>");

    using Codes = std::vector<std::string>;
    EXPECT_EQ(parse_codes("600519 000001, sz000001"), (Codes{"600519", "000001"}));
    EXPECT_EQ(parse_codes("600519;000001"), (Codes{"000001"}));
    EXPECT_EQ(parse_codes("600519，000001；300750\u3000688981\t601398\n"),
              (Codes{"600519", "000001", "300750", "688981", "601398"}));
    EXPECT_EQ(parse_codes(""), Codes{});
    EXPECT_EQ(parse_codes(" ,，； "), Codes{});
    EXPECT_EQ(parse_codes("sh600000.SH"), (Codes{"600000"}));
}

TEST(EngineTables, OrderOfFrequencyLabels)
{
    std::vector<std::string_view> labels;
    for (const auto& [label, minutes] : FREQ_MINUTES)
        labels.push_back(label);
    EXPECT_EQ(labels, (std::vector<std::string_view>{"日线", "60分钟", "30分钟", "15分钟", "5分钟", "1分钟"}));
    EXPECT_EQ(table_lookup(_LEVEL_ORDER, std::string_view("周线"), 99), 6);
    EXPECT_EQ(table_lookup(_SRC_NAME_MAP, std::string_view("ths"), std::string_view()), "同花顺");
}

TEST(MkBar, RoundsLikeTheReference)
{
    // Expected values made once with Python's round().
    struct Case {
        double o, h, l, c, v;
        std::optional<double> prev;
        double ro, rh, rl, rc;
        std::int64_t volume;
        double amount, pct, pre;
    };
    const Case cases[] = {
        {10.0005, 10.2345, 9.9995, 10.0004, 100, std::nullopt, 10.001, 10.235, 9.999, 10.0, 100, 1000.04, 0.0, 10.001},
        {2.675, 2.6755, 1.0005, 10.5, 1234.9, 10.0, 2.675, 2.675, 1.0, 10.5, 1234, 12966.45, 5.0, 10.0},
        {1.0015, 3.0005, 0.0625, 0.1235, 7.5, -2.0, 1.002, 3.001, 0.062, 0.123, 7, 0.93, -106.17, -2.0},
        {12.3456, 12.3465, 12.3445, 12.3455, 99999.5, 12.3, 12.346, 12.347, 12.345, 12.345, 99999, 1234543.83, 0.37,
         12.3},
        {5.0, 5.5, 4.5, 5.2, 10, 0.0, 5.0, 5.5, 4.5, 5.2, 10, 52.0, 0.0, 5.0},
    };
    for (const Case& c : cases) {
        const BarRecord bar = _mk_bar(20250102, c.o, c.h, c.l, c.c, c.v, c.prev);
        EXPECT_EQ(bar.open, c.ro);
        EXPECT_EQ(bar.high, c.rh);
        EXPECT_EQ(bar.low, c.rl);
        EXPECT_EQ(bar.close, c.rc);
        EXPECT_EQ(bar.volume, c.volume);
        EXPECT_EQ(bar.amount, c.amount);
        EXPECT_EQ(bar.pct_chg, c.pct);
        EXPECT_EQ(bar.pre_close, c.pre);
    }
    const BarRecord bar = _mk_bar(202501020931, 10, 11, 9, 10.5, 5, 10.0);
    EXPECT_EQ(bar_to_json(bar, "600519").dump(),
              R"({"code":"600519","date":202501020931,"open":10.0,"high":11.0,"low":9.0,"close":10.5,)"
              R"("volume":5,"amount":52.5,"pct_chg":5.0,"pre_close":10.0})");
}

// Half-even rounding on the exact binary value must agree with Python's
// round() everywhere, not only on the worked examples.
TEST(ExactNumbers, RoundingAgreesWithPython)
{
    EXPECT_EQ(round_half_even(2.675, 2), 2.67);
    EXPECT_EQ(round_half_even(0.125, 2), 0.12);
    EXPECT_EQ(round_half_even(0.375, 2), 0.38);
    EXPECT_EQ(round_half_even(-2.5, 0), -2.0);

    std::mt19937_64 gen(20250102);
    std::uniform_real_distribution<double> magnitude(-6.0, 6.0);
    std::uniform_int_distribution<int> places(0, 4);
    std::ostringstream input;
    std::vector<std::pair<double, int>> values;
    for (int i = 0; i < 4000; ++i) {
        double value = std::pow(10.0, magnitude(gen)) * (i % 2 ? -1 : 1);
        if (i % 5 == 0) // many exact decimal ties with few digits
            value = std::round(value * 1000.0) / 1000.0 + (i % 10 == 0 ? 0.0005 : 0.005);
        const int n = places(gen);
        values.emplace_back(value, n);
        char line[64];
        std::snprintf(line, sizeof line, "%.17g %d\n", value, n);
        input << line;
    }
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys\nfor line in sys.stdin:\n    v, n = line.split()\n"
                                 "    print(repr(round(float(v), int(n))))\n")});
    ASSERT_TRUE(python.waitForStarted());
    python.write(QByteArray::fromStdString(input.str()));
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(round_half_even(values[i].first, values[i].second), lines[static_cast<qsizetype>(i)].toDouble())
            << values[i].first << " to " << values[i].second;
}

} // namespace
} // namespace brindle::bt
