#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <random>
#include <sstream>

#include <msgpack.hpp>
#include <nlohmann/json.hpp>

#include "bt_core/answer_rows.h"
#include "bt_core/bar_data_error.h"
#include "bt_core/exact_numbers.h"
#include "bt_core/fake_bar_client.h"
#include "bt_core/minute_alignment.h"
#include "bt_core/minute_merge.h"
#include "bt_core/parallel_fetch.h"
#include "bt_core/probe_dates.h"
#include "bt_core/session_clock.h"
#include "bt_core/synthetic_bar.h"
#include "bt_core/task_pool.h"

namespace brindle::bt {
namespace {

using Json = nlohmann::ordered_json;

BarRecord minute_bar(std::int64_t date, double open, double high, double low, double close, double volume = 100)
{
    BarRecord bar;
    bar.date = date;
    bar.open = open;
    bar.high = high;
    bar.low = low;
    bar.close = close;
    bar.volume = volume;
    return bar;
}

std::vector<std::int64_t> dates_of(const BarList& bars)
{
    std::vector<std::int64_t> dates;
    for (const BarRecord& bar : bars)
        dates.push_back(bar.date);
    return dates;
}

TEST(ExactNumbersMore, LotsSumsAndFloorDivision)
{
    EXPECT_EQ(round_half_even_whole(250.0 / 100) * 100, 200);
    EXPECT_EQ(round_half_even_whole(350.0 / 100) * 100, 400);
    EXPECT_EQ(round_half_even_whole(-2.5), -2.0);
    EXPECT_EQ(neumaier_sum({1e100, 1.0, -1e100}), 1.0);
    EXPECT_EQ(neumaier_sum({0.1, 0.2, 0.3}), 0.6);
    EXPECT_EQ(neumaier_sum({}), 0.0);
    EXPECT_EQ(floor_div(-19, 2), -10);
    EXPECT_EQ(floor_div(19, -2), -10);
    EXPECT_EQ(floor_div(19, 2), 9);
    EXPECT_EQ(floor_div(-20, 2), -10);
}

TEST(AnswerRows, FourShapes)
{
    const Json objects = Json::parse(R"([{"Date": "20250102", "CLOSE": "10.5", "open": 10, "Volume": 300},
                                         {"date": "2025-01-03", "close": 11}, {"date": 20250106, "close": 12},
                                         {"date": " 20250107 ", "close": "12.50"}, {"date": 20250108, "close": "abc"},
                                         {"date": 20250109, "close": 0}, {"date": 20250110, "close": -1},
                                         {"close": 5}, {"date": 20250113, "close": "nan"},
                                         {"date": 20250114, "close": "inf"}])");
    const BarList from_objects = _normalize_json_rows(objects);
    EXPECT_EQ(dates_of(from_objects), (std::vector<std::int64_t>{20250102, 20250106, 20250107}));
    EXPECT_EQ(from_objects[0].close, 10.5);
    EXPECT_EQ(from_objects[0].open, 10.0);
    EXPECT_EQ(from_objects[0].volume, 300.0);
    EXPECT_EQ(from_objects[2].close, 12.5);

    const Json positional = Json::parse(R"([[20250102, 1, 2, 0.5], [20250103, 1, 2, 0.5, 1.5],
                                            [20250106, 1, 2, 0.5, 1.6, 100, 160, 7, 8], [20250107, 1, 2, 0.5, 0],
                                            [20250108, 1, 2, 0.5, null], [20250109, 1, 2, 0.5, "x"],
                                            ["bad", 1, 2, 0.5, 1]])");
    const BarList from_rows = _normalize_json_rows(positional);
    EXPECT_EQ(dates_of(from_rows), (std::vector<std::int64_t>{20250103, 20250106}))
        << "positional rows get the object form's date and close tests";
    EXPECT_FALSE(from_rows[0].volume);
    EXPECT_EQ(from_rows[1].amount, 160.0);

    const Json pairs =
        Json::parse(R"([["k1", {"date": 20250102, "close": 1}], ["k2", {"date": 20250103, "close": 2}, 9],
                                       ["k3", 5]])");
    EXPECT_EQ(dates_of(_normalize_json_rows(pairs)), (std::vector<std::int64_t>{20250102, 20250103}));
    const Json three_first = Json::parse(R"([["k1", {"date": 1, "close": 1}, 9]])");
    EXPECT_TRUE(_normalize_json_rows(three_first).empty()) << "read as positional rows of three values";

    EXPECT_EQ(_normalize_json_rows(Json{{"meta", 1}, {"rows", objects}}).size(), 3u);
    EXPECT_TRUE(_normalize_json_rows(Json{{"empty", Json::array()}, {"rows", objects}}).empty());
    for (const Json& nothing : {Json(), Json(5), Json("text"), Json::array(), Json{{"a", 1}}})
        EXPECT_TRUE(_normalize_json_rows(nothing).empty()) << nothing.dump();
    EXPECT_THROW(_normalize_json_rows(Json::parse(R"([{"date": 1, "close": 1}, 5])")), std::runtime_error);
    EXPECT_THROW(_normalize_json_rows(Json::parse(R"([[1, 1, 1, 1, 1], {"a": 1}])")), std::runtime_error);
}

TEST(AnswerRows, MessagePackAndJsonNormaliseAlike)
{
    const std::string json = R"({"rows": [{"date": 20250102093100, "open": 10.0, "high": 10.2, "low": 9.9,)"
                             R"( "close": 10.1, "volume": 1200, "amount": 12120.5, "code": "000001"},)"
                             R"( {"date": "20250102093200", "close": "10.2"}]})";
    msgpack::sbuffer packed;
    msgpack::packer<msgpack::sbuffer> pk(packed);
    pk.pack_map(1);
    pk.pack(std::string("rows"));
    pk.pack_array(2);
    pk.pack_map(8);
    pk.pack(std::string("date"));
    pk.pack(20250102093100LL);
    pk.pack(std::string("open"));
    pk.pack(10.0);
    pk.pack(std::string("high"));
    pk.pack(10.2);
    pk.pack(std::string("low"));
    pk.pack(9.9);
    pk.pack(std::string("close"));
    pk.pack(10.1);
    pk.pack(std::string("volume"));
    pk.pack(1200);
    pk.pack(std::string("amount"));
    pk.pack(12120.5);
    pk.pack(std::string("code"));
    pk.pack(std::string("000001"));
    pk.pack_map(2);
    pk.pack(std::string("date"));
    pk.pack(std::string("20250102093200"));
    pk.pack(std::string("close"));
    pk.pack(std::string("10.2"));
    const std::string body(packed.data(), packed.size());

    const BarList from_json = decode_answer_bars(json);
    const BarList from_msgpack = decode_answer_bars(body);
    ASSERT_EQ(from_json.size(), 2u);
    EXPECT_EQ(from_json, from_msgpack);
    EXPECT_EQ(from_json, _normalize_json_rows(Json::parse(json)));
}

// Every one of these is refused with std::runtime_error, quickly and without
// allocating what a header announces.
TEST(AnswerRows, MalformedAnswersAreRefused)
{
    msgpack::sbuffer packed;
    msgpack::packer<msgpack::sbuffer> pk(packed);
    pk.pack_array(1);
    pk.pack_map(2);
    pk.pack(std::string("date"));
    pk.pack(20250102);
    pk.pack(std::string("close"));
    pk.pack(1.5);
    const std::string good(packed.data(), packed.size());
    ASSERT_EQ(decode_answer_bars(good).size(), 1u);

    // A map keyed by maps, nested: each level once re-encoded every key below.
    std::string map_keys;
    for (int i = 0; i < 30; ++i)
        map_keys += "\x81";
    map_keys += std::string("\x80\x01", 2);
    const std::pair<std::string, const char*> cases[] = {
        {good.substr(0, good.size() - 3), "truncated"},
        {good + "\x01", "bytes after the value"},
        {std::string("\xdd\xff\xff\xff\xff", 5), "huge array length"},
        {std::string("\xdd\x00\xff\xff\xff", 5), "array length beyond the body"},
        {std::string("\xdf\x00\x00\x00\x02\x01", 6), "map length beyond the body"},
        {std::string("\xdb\x7f\xff\xff\xff", 5), "huge text length"},
        {std::string("\xc6\x00\x00\x10\x00", 5), "binary length beyond the body"},
        {std::string(100, '\x91') + "\x01", "nested too deeply"},
        {map_keys, "map keys that are maps"},
        {std::string("\x81\x91\x01\x01", 4), "a list as a map key"},
        {std::string("\x81\xc0\x01", 3), "nil as a map key"},
        {std::string("\x91\xd4\x01\x01", 4), "an extension value"},
        {std::string("\xc1", 1), "a byte no value starts with"},
    };
    for (const auto& [body, what] : cases)
        EXPECT_THROW(decode_answer_bars(body), std::runtime_error) << what;
    EXPECT_TRUE(decode_answer_bars(std::string("\x81\x01\x90", 3)).empty()) << "a number is a fine key";
    EXPECT_TRUE(decode_answer_bars(std::string("\x81\xa2\xff\xfe\x90", 5)).empty())
        << "a key that is no UTF-8 is only a key that names no field";
}

TEST(FrequencyNames, TablesAndLevels)
{
    const std::pair<const char*, std::optional<std::string>> tables[] = {
        {"1D", "日k"},         {"DAY", "日k"},     {" 1d", std::nullopt}, {"1w", std::nullopt}, {"month", std::nullopt},
        {"10m", std::nullopt}, {"60MIN", "分钟k"}, {"1m", "分钟k"},       {"1M", std::nullopt}, {"日线", "日k"},
    };
    for (const auto& [freq, table] : tables)
        EXPECT_EQ(_freq_table(freq), table) << freq;
    const std::pair<const char*, const char*> levels[] = {
        {" 5MIN ", "5分钟"}, {"1M", "月线"},       {"1m", "1分钟"}, {"M", "月线"},     {"1MONTH", "月线"},
        {"W", "周线"},       {"10分钟", "10分钟"}, {"d", "日线"},   {"60m", "60分钟"}, {" 7x ", " 7x "},
    };
    for (const auto& [freq, label] : levels)
        EXPECT_EQ(_freq_level_label(freq), label) << freq;
}

TEST(SessionClock, Tables)
{
    const std::pair<int, std::optional<int>> elapsed[] = {
        {569, std::nullopt}, {570, 0},   {600, 30},  {690, 120}, {691, std::nullopt},
        {779, std::nullopt}, {780, 121}, {781, 121}, {900, 240}, {901, std::nullopt}};
    for (const auto& [minute, e] : elapsed)
        EXPECT_EQ(_trading_elapsed(minute), e) << minute;
    const std::pair<int, int> back[] = {{-10, 560}, {0, 570},   {120, 690}, {121, 781},
                                        {125, 785}, {240, 900}, {241, 900}, {300, 900}};
    for (const auto& [e, minute] : back)
        EXPECT_EQ(_elapsed_to_minute_of_day(e), minute) << e;
}

TEST(DailyAggregation, GroupsByDayInOrderOfFirstAppearance)
{
    BarList rows = {minute_bar(20250102093100, 10, 11, 9.5, 10.5, 100), minute_bar(20250103093100, 20, 21, 19, 20.5),
                    minute_bar(20250102150000, 10.4, 11.5, 9.0, 10.8, 200)};
    rows[2].volume = 200.5;
    rows[2].volume_is_integer = false;
    const BarList days = _agg_minutes_to_daily(rows);
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(bar_to_json(days[0]).dump(),
              R"({"date":20250102,"open":10.0,"high":11.5,"low":9.0,"close":10.8,"volume":300.5})");
    EXPECT_EQ(days[1].date, 20250103);
    EXPECT_TRUE(_agg_minutes_to_daily({}).empty());
    EXPECT_EQ(_agg_minutes_to_daily({minute_bar(202501020931, 1, 2, 1, 1.5)})[0].date, 20250102);

    BarList broken = rows;
    broken[1].high.reset();
    try {
        _agg_minutes_to_daily(broken, "000001");
        FAIL();
    } catch (const BarDataError& e) {
        EXPECT_STREQ(e.what(), "行情数据不完整：000001 20250103093100 缺少最高价");
    }
}

SharedBars shared(BarList bars)
{
    return std::make_shared<const BarList>(std::move(bars));
}

TEST(MinuteMerge, SessionAlignedBuckets)
{
    BarList rows;
    for (int m : {930, 931, 932, 933, 934, 935, 936})
        rows.push_back(minute_bar(20250102000000 + m * 100, 10 + m % 10, 11 + m % 10, 9, 10.5 + m % 10));
    rows.front().pre_close = 9.5;
    for (std::int64_t stamp : {20250102113000LL, 20250102130000LL, 20250102130100LL, 20250102150000LL, 20250102092500LL,
                               20250102113100LL, 20250102125900LL, 20250102150100LL, 202501021400LL})
        rows.push_back(minute_bar(stamp, 10, 11, 9, 10));
    const SharedBars merged = _merge_minutes_to_period(shared(rows), "5m");
    EXPECT_EQ(
        dates_of(*merged),
        (std::vector<std::int64_t>{20250102093500, 20250102094000, 20250102113000, 20250102130500, 20250102150000}));
    const BarRecord& first = merged->front();
    EXPECT_EQ(first.open, 10.0) << "the 09:30 row opens the 09:35 bar";
    EXPECT_EQ(first.close, 15.5) << "the 09:35 row closes it";
    EXPECT_EQ(first.high, 16.0);
    EXPECT_EQ(first.volume, 600.0);
    EXPECT_EQ(first.pre_close, 9.5);
    EXPECT_EQ(first.pct_chg, round_half_even((15.5 - 9.5) / 9.5 * 100, 3));
    EXPECT_EQ((*merged)[1].pre_close, 15.5);
    EXPECT_EQ((*merged)[3].volume, 200.0) << "13:00 and 13:01 share the 13:05 bar";

    const SharedBars same = shared(rows);
    EXPECT_EQ(_merge_minutes_to_period(same, "1m").get(), same.get());
    const SharedBars twelve = shared({minute_bar(202501020931, 1, 1, 1, 1)});
    EXPECT_TRUE(_merge_minutes_to_period(twelve, "5m")->empty());
    EXPECT_THROW(_merge_minutes_to_period(same, "xm"), std::invalid_argument);
    EXPECT_THROW(_merge_minutes_to_period(same, "0m"), std::invalid_argument);

    BarList no_high = {minute_bar(20250102093100, 1, 1, 1, 1)};
    no_high[0].high.reset();
    EXPECT_THROW(_merge_minutes_to_period(shared(no_high), "5m"), BarDataError);
}

// 241 stamps a day (09:30-11:30, 13:01-15:00): bars per day and their labels.
TEST(MinuteMerge, LayoutsOfFullDays)
{
    BarList day;
    for (int m = 570; m <= 900; ++m) {
        if (m > 690 && m <= 780)
            continue;
        day.push_back(minute_bar(20250102000000 + (m / 60) * 10000 + (m % 60) * 100, 10, 11, 9, 10));
    }
    ASSERT_EQ(day.size(), 241u);
    const SharedBars rows = shared(day);
    const std::pair<const char*, std::size_t> counts[] = {{"5m", 48}, {"15m", 16}, {"30m", 8}, {"60m", 4}};
    for (const auto& [freq, count] : counts)
        EXPECT_EQ(_merge_minutes_to_period(rows, freq)->size(), count) << freq;
    EXPECT_EQ(dates_of(*_merge_minutes_to_period(rows, "60m")),
              (std::vector<std::int64_t>{20250102103000, 20250102113000, 20250102140000, 20250102150000}));
    const SharedBars thirty = _merge_minutes_to_period(rows, "30m");
    EXPECT_EQ((*thirty)[0].volume, 3100.0) << "the first morning bar holds 31 stamps";
    EXPECT_EQ((*thirty)[4].volume, 3000.0);
}

// The merge agrees with an independent bucketing written in Python.
TEST(MinuteMerge, AgreesWithAnIndependentScript)
{
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> minute(560, 910);
    std::uniform_int_distribution<int> day(2, 6);
    std::uniform_real_distribution<double> price(9.0, 11.0);
    BarList rows;
    Json dump = Json::array();
    for (int i = 0; i < 3000; ++i) {
        const int m = minute(gen);
        const std::int64_t stamp = (20250100 + day(gen)) * 1000000LL + (m / 60) * 10000 + (m % 60) * 100 + i % 60;
        const double o = price(gen), c = price(gen);
        const double h = std::max(o, c) + 0.1, l = std::min(o, c) - 0.1;
        rows.push_back(minute_bar(stamp, o, h, l, c, 100 + i));
        dump.push_back(Json::array({stamp, o, h, l, c, 100 + i}));
    }
    const std::string script = R"(
import json, sys
rows = json.load(sys.stdin)
def el(m):
    if 570 <= m <= 690: return m - 570
    if 780 <= m <= 900: return 121 if m == 780 else 120 + (m - 780)
    return None
def back(e):
    return 570 + e if e <= 120 else 780 + (min(e, 240) - 120)
for n in (5, 15, 30, 60):
    buckets = {}
    for d, o, h, l, c, v in rows:
        e = el((d // 10000 % 100) * 60 + d // 100 % 100)
        if e is None: continue
        end = n if e <= 0 else ((e - 1) // n + 1) * n
        buckets.setdefault((d // 1000000, end), []).append((o, h, l, c, v))
    out = []
    for (day, end) in sorted(buckets):
        b = buckets[(day, end)]
        m = back(end)
        out.append([day * 1000000 + (m // 60) * 10000 + (m % 60) * 100, b[0][0], max(x[1] for x in b),
                    min(x[2] for x in b), b[-1][3], sum(x[4] for x in b)])
    print(json.dumps(out))
)";
    QTemporaryDir dir;
    QFile file(dir.filePath("merge.py"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(script));
    file.close();
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {file.fileName()});
    ASSERT_TRUE(python.waitForStarted());
    python.write(QByteArray::fromStdString(dump.dump()));
    python.closeWriteChannel();
    ASSERT_TRUE(python.waitForFinished(60000));
    const QList<QByteArray> lines = python.readAllStandardOutput().split('\n');
    const SharedBars input = shared(rows);
    int n_index = 0;
    for (const char* freq : {"5m", "15m", "30m", "60m"}) {
        const Json expected = Json::parse(lines[n_index++].toStdString());
        const SharedBars merged = _merge_minutes_to_period(input, freq);
        ASSERT_EQ(merged->size(), expected.size()) << freq;
        for (std::size_t i = 0; i < merged->size(); ++i) {
            const BarRecord& bar = (*merged)[i];
            const Json& want = expected[i];
            ASSERT_EQ(bar.date, want[0].get<std::int64_t>()) << freq << " bar " << i;
            ASSERT_EQ(bar.open, want[1].get<double>());
            ASSERT_EQ(bar.high, want[2].get<double>());
            ASSERT_EQ(bar.low, want[3].get<double>());
            ASSERT_EQ(bar.close, want[4].get<double>());
            ASSERT_EQ(bar.volume, want[5].get<double>());
        }
    }
}

TEST(MinuteAlignment, ScalesDaysOffTheDailyClose)
{
    const BarList minutes = {minute_bar(20250102093100, 10.2, 10.6, 10.1, 10.5),
                             minute_bar(20250103093100, 10, 10.1, 9.9, 10.015),
                             minute_bar(20250106093100, 10, 10.1, 9.9, 10.0)};
    BarList daily = {minute_bar(20250102, 9, 11, 8, 10.0), minute_bar(20250103, 9, 11, 8, 10.0),
                     minute_bar(20250106, 9, 11, 8, 0.0)};
    const SharedBars original = shared(minutes);
    CodeBars stock = {{"000001", original}, {"000002", original}};
    _align_minute_to_daily(stock, {{"000001", shared(daily)}});
    const BarList& scaled = *stock[0].second;
    EXPECT_EQ(scaled[0].open, 9.714);
    EXPECT_EQ(scaled[0].high, 10.095);
    EXPECT_EQ(scaled[0].low, 9.619);
    EXPECT_EQ(scaled[0].close, 10.0);
    EXPECT_EQ(scaled[1], minutes[1]) << "within 0.2 %: unchanged";
    EXPECT_EQ(scaled[2], minutes[2]) << "no usable daily close: unchanged";
    EXPECT_EQ(*original, minutes) << "the bars handed in are never changed";
    EXPECT_EQ(stock[1].second.get(), original.get()) << "a code without daily bars keeps its list";
}

TEST(ProbeDates, DigitsWindowsAndStamps)
{
    EXPECT_EQ(_window_day_int("20250102"), 20250102);
    EXPECT_EQ(_window_day_int("2025-01-02"), 20250102);
    EXPECT_EQ(_window_day_int("2025-01-02 09:30"), 20250102);
    EXPECT_EQ(_window_day_int("2025-1-2"), 202512);
    EXPECT_EQ(_window_day_int(""), 0);
    EXPECT_EQ(_window_day_int("abc"), 0);
    BarList bars(12, minute_bar(20250102, 1, 1, 1, 1));
    bars.push_back(minute_bar(202501020931, 1, 1, 1, 1));
    EXPECT_FALSE(_has_minute_stamps(bars)) << "only the first twelve bars count";
    bars[11].date = 202501020931;
    EXPECT_TRUE(_has_minute_stamps(bars));
    EXPECT_FALSE(_has_minute_stamps({}));
}

TEST(SyntheticBar, EightDrawsAndConsistentPrices)
{
    std::mt19937_64 gen(42);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int draws = 0;
    const UniformDraw rnd = [&] {
        ++draws;
        return unit(gen);
    };
    double prev = 25.0;
    for (int i = 0; i < 200; ++i) {
        const BarRecord bar = _synth_bar(i % 2 ? "20250102" : "", "20250103093100", rnd, prev);
        EXPECT_EQ(draws, 8 * (i + 1));
        EXPECT_EQ(bar.date, i % 2 ? 20250102 : 20250103);
        EXPECT_LE(*bar.low, *bar.open);
        EXPECT_LE(*bar.low, bar.close);
        EXPECT_LE(bar.close, *bar.high);
        EXPECT_LE(*bar.open, *bar.high);
        EXPECT_GE(*bar.volume, 100000.0);
        EXPECT_LE(*bar.volume, 600000.0);
        EXPECT_GE(*bar.turnover, 0.5);
        EXPECT_LE(*bar.pe_ttm, 48.0);
        prev = bar.close;
    }
    std::mt19937_64 a(1), b(1);
    const UniformDraw ra = [&] { return unit(a); };
    const UniformDraw rb = [&] { return unit(b); };
    EXPECT_EQ(_synth_bar("20250102", "", ra, 10.0), _synth_bar("20250102", "", rb, 10.0));
    const BarRecord zero = _synth_bar("20250102", "", ra, 0.0);
    EXPECT_EQ(zero.close, 0.0);
    EXPECT_EQ(zero.pct_chg, 0.0);
    EXPECT_EQ(bar_to_json(zero, "x").size(), 13u);
    EXPECT_THROW(_synth_bar("", "", ra, 10.0), std::invalid_argument);
}

Json fixture_bars(std::initializer_list<std::int64_t> dates)
{
    Json bars = Json::array();
    double close = 10.0;
    for (std::int64_t date : dates)
        bars.push_back(
            Json{{"date", date}, {"open", close}, {"high", close + 1}, {"low", close - 1}, {"close", close += 0.5}});
    return bars;
}

TEST(ParallelFetch, RequestOrderSortedBarsAndMissingCodes)
{
    const Json fixture = {{"000001", fixture_bars({20250103, 20250102, 20250103, 20250106})},
                          {"000002", fixture_bars({20250102})},
                          {"000003", fixture_bars({20250102, 20250103})},
                          {"000004", fixture_bars({20250102})}};
    test::FakeBarClient client(fixture);
    // 000001 finishes last, 000003 before 000002.
    client.finish_after("000001", "000002");
    client.finish_after("000002", "000003");
    client.fail_code("000004");
    const CodeBars bars =
        _all_strategy_bars(client, {"000001", "000002", "000003", "000004", "000009", "000001"}, "1d", "", "");
    std::vector<std::string> codes;
    for (const auto& [code, list] : bars)
        codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<std::string>{"000001", "000002", "000003"}));
    EXPECT_EQ(dates_of(*bars[0].second), (std::vector<std::int64_t>{20250102, 20250103, 20250106}));
    EXPECT_EQ(bars[0].second->at(1).close, 10.5) << "a repeated date keeps its first bar";
    EXPECT_EQ(client.calls(), 5);
    EXPECT_TRUE(_all_strategy_bars(client, {}, "1d", "", "").empty());
}

TEST(TaskPool, CompletionOrderFailuresAndCancelledQueue)
{
    std::mutex mutex;
    std::condition_variable cv;
    bool started = false;
    bool release = false;
    TaskPool<int> pool(1);
    pool.submit([&] {
        std::unique_lock lock(mutex);
        started = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        return 1;
    });
    for (int i = 0; i < 5; ++i)
        pool.submit([] { return 2; });
    {
        std::unique_lock lock(mutex);
        cv.wait(lock, [&] { return started; });
    }
    EXPECT_EQ(pool.cancel_queued(), 5u);
    pool.submit([]() -> int { throw std::runtime_error("boom"); });
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    cv.notify_all();
    auto first = pool.next_done();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->index, 0u);
    EXPECT_EQ(first->value, 1);
    auto failed = pool.next_done();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->index, 6u);
    EXPECT_FALSE(failed->value);
    EXPECT_TRUE(failed->error);
    EXPECT_FALSE(pool.next_done());
}

} // namespace
} // namespace brindle::bt
