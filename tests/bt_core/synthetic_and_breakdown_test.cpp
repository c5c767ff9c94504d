#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "bt_core/source_statistics.h"
#include "bt_core/synthetic_series.h"

namespace brindle::bt {
namespace {

std::int64_t today_int()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return (local.tm_year + 1900) * 10000LL + (local.tm_mon + 1) * 100 + local.tm_mday;
}

void expect_sane(const BarList& bars)
{
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const BarRecord& b = bars[i];
        EXPECT_LE(*b.low, *b.open);
        EXPECT_LE(*b.open, *b.high);
        EXPECT_LE(*b.low, b.close);
        EXPECT_LE(b.close, *b.high);
        EXPECT_LE(b.date, today_int());
        if (i > 0)
            EXPECT_EQ(*b.pre_close, bars[i - 1].close);
    }
}

TEST(SyntheticSeries, SameRequestSameBarsAndWindows)
{
    const BarList a = _synthetic("600519", "1d", 260, "600519", "20250101", "20250331");
    EXPECT_EQ(a, _synthetic("600519", "1d", 260, "600519", "20250101", "20250331"));
    EXPECT_NE(a, _synthetic("600519", "5m", 260, "600519", "20250101", "20250331"));
    EXPECT_EQ(a.size(), 64u); // weekdays of Q1 2025
    expect_sane(a);

    // 2025-01-08 is a Wednesday.
    const BarList wednesday = _synthetic("600519", "1m", 260, "600519", "20250108", "20250108");
    ASSERT_EQ(wednesday.size(), 241u);
    EXPECT_EQ(wednesday.front().date, 20250108);
    EXPECT_EQ(wednesday.back().date, 20250108);
    expect_sane(wednesday);
    EXPECT_EQ(_synthetic("600519", "5m", 260, "", "20250108", "20250108").size(), 49u);
    EXPECT_EQ(_synthetic("600519", "60m", 260, "", "20250108", "20250108").size(), 5u);

    const BarList newest = _synthetic("600519", "1d", 260);
    ASSERT_EQ(newest.size(), 260u);
    expect_sane(newest);
    const BarList newest_minutes = _synthetic("600519", "1m", 260);
    EXPECT_EQ(newest_minutes.size(), 260u);
    expect_sane(newest_minutes);
    EXPECT_EQ(_synthetic("600519", "1d", 260, "", "2025-01-02", "").size(), 260u) << "a dashed start is absent";
}

TEST(SyntheticSeries, EdgesOfTheWindow)
{
    EXPECT_TRUE(_synthetic("600519", "10分钟", 260, "", "20250106", "20250110").empty());
    EXPECT_TRUE(_synthetic("600519", "1d", 260, "", "20250111", "20250111").empty()) << "a Saturday";
    const BarList sunday_end = _synthetic("600519", "1d", 5, "", "", "20250112");
    EXPECT_EQ(sunday_end.back().date, 20250110);
    const BarList future = _synthetic("600519", "1d", 260, "", "", "29991231");
    EXPECT_LE(future.back().date, today_int());
    const BarList reversed = _synthetic("600519", "1d", 260, "", "20250120", "20250110");
    ASSERT_EQ(reversed.size(), 1u);
    EXPECT_EQ(reversed[0].date, 20250110);
    EXPECT_EQ(_synthetic("600519", "1w", 260, "", "20250106", "20250110").size(), 5u);
}

SourceLogEntry entry(const std::string& level, const std::string& source, const std::string& code,
                     const std::string& start, const std::string& end)
{
    return {"", level, source, code, start, end, 1};
}

TEST(SourceBreakdown, GroupsMergesAndOrders)
{
    EXPECT_TRUE(_source_breakdown({}).empty());
    EXPECT_TRUE(_source_breakdown({entry("", "tencent", "1", "20250102", "20250110")}).empty());

    const auto rows = _source_breakdown({
        entry("10分钟", "x", "000001", "20250102", "20250103"),
        entry("日线", "tencent", "600519", "20250102", "20250131"),
        entry("日线", "tencent", "000001", "20250207", "20250228"), // 7 days after: joins
        entry("日线", "tencent", "000002", "20250110", "20250120"), // inside
        entry("日线", "tencent", "000003", "20250308", "20250320"), // 8 days after: new
        entry("日线", "tickvault(远程)", "600519", "", ""),         // codes only
        entry("日线", "tickvault", "600519", "20250102", "20250103"),
        entry("1分钟", "synthetic", "600519", "bad", ""),
    });
    ASSERT_EQ(rows.size(), 6u);
    auto is = [](const SourceBreakdownRow& r, const char* level, const char* source, const char* start, const char* end,
                 int codes) {
        return r.level == level && r.source == source && r.start == start && r.end == end && r.codes == codes;
    };
    EXPECT_TRUE(is(rows[0], "日线", "tickvault(本地)", "20250102", "20250103", 1));
    EXPECT_TRUE(is(rows[1], "日线", "tickvault(远程)", "", "", 1));
    EXPECT_TRUE(is(rows[2], "日线", "腾讯", "20250102", "20250228", 4));
    EXPECT_TRUE(is(rows[3], "日线", "腾讯", "20250308", "20250320", 4));
    EXPECT_TRUE(is(rows[4], "1分钟", "模拟(合成)", "", "", 1));
    EXPECT_TRUE(is(rows[5], "10分钟", "x", "20250102", "20250103", 1));
}

TEST(SourceBreakdown, CodesOnlyRowFollowsDatedRowsOfItsGroup)
{
    const auto rows = _source_breakdown({
        entry("日线", "tencent", "1", "", ""),
        entry("日线", "tencent", "2", "20250102", "20250110"),
        entry("日线", "tencent", "3", "20250301", "20250310"),
    });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].start, "20250102");
    EXPECT_EQ(rows[1].start, "20250301");
    EXPECT_EQ(rows[0].codes, 3);
}

TEST(SourceNote, Texts)
{
    std::map<std::string, int> counts{{"tickvault", 0}, {"online", 0}, {"synthetic", 0}};
    EXPECT_FALSE(_source_note(counts, {}, ""));
    counts["tickvault"] = 2;
    counts["online"] = 1;
    const std::vector<SourceLogEntry> log{entry("1分钟", "tickvault(本地)", "1", "", ""),
                                          entry("日线", "tickvault", "2", "", ""),
                                          entry("10分钟", "tencent", "3", "", "")};
    EXPECT_EQ(_source_note(counts, log, "tickvault(本地)"),
              "真实行情（tickvault 本地库 2 只（日线/1分钟），在线行情 1 只（10分钟））");
    counts["synthetic"] = 1;
    EXPECT_EQ(_source_note(counts, log, ""),
              "⚠ 模拟数据（未取到真实行情：tickvault 未启动且网络不可用）——结果仅供参考");
}

} // namespace
} // namespace brindle::bt
