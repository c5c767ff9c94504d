// Codes typed or imported, the two page files and the trading session.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <stdexcept>

#include "market/market_code.h"
#include "market/market_page_files.h"
#include "market/market_trading_session.h"
#include "support/temp_data_dir.h"

namespace brindle {
namespace {

TEST(MarketCode, Normalisation)
{
    // clang-format off
    const std::pair<const char*, const char*> keys[] = {
        {"600519", "sh600519"}, {" 000001 ", "sz000001"}, {"SZ000001", "sz000001"}, {"sh.600519", "sh600519"},
        {"HK00700", "hk00700"}, {"sh1", "sh1"},           {"if2406", "nf_IF2406"},  {"NF_ic0", "nf_IC0"},
        {"nf_600519", "sh600519"}, {"300750", "sz300750"}, {"830799", "bj830799"},  {"430047", "bj430047"},
        {"100001", "sh100001"}, {"510300", "sh510300"},   {"900901", "sh900901"},   {"420001", "sh420001"},
    };
    // clang-format on
    for (const auto& [in, out] : keys)
        EXPECT_EQ(_market_normalize_code(QString::fromUtf8(in)), QString(out)) << in;
    for (const char* none : {"", "   ", "60051", "6005190", "600519.SH", "IF", "im12345", "us.aapl", "贵州茅台"})
        EXPECT_FALSE(_market_normalize_code(QString::fromUtf8(none))) << none;
}

TEST(MarketPageFiles, WatchListRoundTripAndLoadingRules)
{
    test::TempDataDir data;
    MarketPageFiles files(data.path());
    EXPECT_TRUE(files.load_watch().empty());

    const std::vector<WatchItem> items = {{"sh600519", "贵州茅台", "600519", true}, {"nf_IF0", "", "", false}};
    files.save_watch(items);
    EXPECT_EQ(files.load_watch(), items);
    const QByteArray written = test::read_bytes(files.watch_path());
    EXPECT_TRUE(written.contains("\"key\": \"sh600519\",\n    \"name\": \"贵州茅台\""));

    const std::pair<const char*, std::vector<WatchItem>> cases[] = {
        {R"([{"key":"sh600519"}])", {{"sh600519", "", "", false}}},
        {R"([{"key":"a","pinned":"false"},{"key":"b","pinned":0},{"key":"c","pinned":[]},{"pinned":1}])",
         {{"a", "", "", true}, {"b", "", "", false}, {"c", "", "", false}, {"", "", "", true}}},
        {R"([{"key":"a"},{"key":"a"}])", {{"a", "", "", false}, {"a", "", "", false}}},
        {R"({"key":"a"})", {}},
        {R"([{"key":"a"},"b"])", {}},
        {"[{", {}},
    };
    for (const auto& [text, expected] : cases) {
        test::write_bytes(files.watch_path(), text);
        MarketPageFiles fresh(data.path());
        EXPECT_EQ(fresh.load_watch(), expected) << text;
    }
}

TEST(MarketPageFiles, DamagedWatchListIsKeptAsideBeforeItIsReplaced)
{
    test::TempDataDir data;
    MarketPageFiles files(data.path());
    test::write_bytes(files.watch_path(), R"([{"key":"sh600519"},"torn)");
    EXPECT_TRUE(files.load_watch().empty());
    files.save_watch({{"sz000001", "", "", false}});
    const QStringList aside = QDir(data.path()).entryList({"market_watchlist.json.corrupt-*"});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(test::read_bytes(data.file(aside[0])), R"([{"key":"sh600519"},"torn)");
    EXPECT_EQ(files.load_watch().size(), 1u);
}

TEST(MarketPageFiles, SettingsOverDefaults)
{
    test::TempDataDir data;
    MarketPageFiles files(data.path());
    const Json defaults = market_settings_default();
    EXPECT_EQ(files.load_settings(), defaults);
    EXPECT_EQ(market_interval_seconds(defaults), 5);

    test::write_bytes(files.settings_path(), R"({"interval":3,"cols_visible":{"3":false},"extra":1})");
    Json s = MarketPageFiles(data.path()).load_settings();
    EXPECT_EQ(market_interval_seconds(s), 30);
    EXPECT_EQ(s["up_color"], "#e53935");
    EXPECT_EQ(s["extra"], 1);
    EXPECT_FALSE(market_column_visible(s, 3));
    for (int c : {0, 1, 2, 4, 5, 6, 7, 8, 9})
        EXPECT_TRUE(market_column_visible(s, c)) << c;

    files.save_settings(s);
    EXPECT_EQ(MarketPageFiles(data.path()).load_settings(), s);
    EXPECT_TRUE(test::read_bytes(files.settings_path()).contains("\"3\": false"));

    for (const char* bad : {"[1]", "not json", ""}) {
        test::write_bytes(files.settings_path(), bad);
        EXPECT_EQ(MarketPageFiles(data.path()).load_settings(), defaults) << bad;
    }
    // An interval outside 0-4 or no number reads as 5 s everywhere.
    for (const char* interval : {"-1", "5", "\"2\"", "2.5", "null"}) {
        Json odd = defaults;
        odd["interval"] = Json::parse(interval);
        EXPECT_EQ(market_interval_seconds(odd), 5) << interval;
    }
}

TEST(MarketTradingSession, MinutesWeekendsAndHolidays)
{
    const QDate monday(2025, 9, 29);
    // clang-format off
    const std::pair<const char*, bool> times[] = {
        {"09:29:59", false}, {"09:30:00", true}, {"11:30:59", true}, {"11:31:00", false}, {"12:59:00", false},
        {"13:00:00", true},  {"15:00:59", true}, {"15:01:00", false},
    };
    // clang-format on
    for (const auto& [t, open] : times)
        EXPECT_EQ(_market_trading_session(QDateTime(monday, QTime::fromString(t, "HH:mm:ss"))), open) << t;
    EXPECT_FALSE(_market_trading_session(QDateTime(QDate(2025, 9, 27), QTime(10, 0))));

    const MarketHolidayLookup holidays = [](const QString& d) -> std::optional<QString> {
        if (d == "2025-10-01")
            return QString("休");
        if (d == "2025-09-30")
            throw std::runtime_error("lookup failed");
        return std::nullopt;
    };
    EXPECT_FALSE(_market_trading_session(QDateTime(QDate(2025, 10, 1), QTime(10, 0)), holidays));
    EXPECT_TRUE(_market_trading_session(QDateTime(QDate(2025, 9, 30), QTime(10, 0)), holidays));
    EXPECT_TRUE(_market_trading_session(QDateTime(monday, QTime(10, 0)), holidays));
}

} // namespace
} // namespace brindle
