#include "cloud_guard/app_rate_limiter.h"
#include "cloud_guard/cloud_rate_limiter.h"
#include "cloud_guard/rate_limit_message.h"

#include "Calendar/core/data_file_bounds.h"
#include "Calendar/core/json_io.h"
#include "support/temp_data_dir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brindle;
using brindle::test::read_bytes;
using brindle::test::write_bytes;

namespace {

// A fixed local noon, so that "today" holds the whole rolling hour.
double local_noon()
{
    return static_cast<double>(QDateTime(QDate(2024, 5, 15), QTime(12, 0)).toSecsSinceEpoch());
}

class LimiterTest : public ::testing::Test {
protected:
    QTemporaryDir dir_;
    double now_ = local_noon();
    QString path() const { return dir_.filePath(QStringLiteral("cloud_rate_limit.json")); }
    std::unique_ptr<CloudRateLimiter> make(bool enabled = true)
    {
        return std::make_unique<CloudRateLimiter>(
            path(), [this] { return now_; }, enabled);
    }
    void commit_at(CloudRateLimiter& limiter, std::initializer_list<double> ages)
    {
        for (double age : ages)
            limiter.commit(now_ - age);
    }
};

TEST_F(LimiterTest, DecisionTable)
{
    struct Case {
        const char* name;
        int hits_in_hour;      // spread 1..n seconds before the latest
        double latest_age;     // age of the latest hit
        int extra_today_early; // hits earlier today, more than an hour ago
        bool allowed;
        int wait;
        const char* level;
    };
    const Case cases[] = {
        {"nine_and_nine_free", 9, 5, 0, true, 0, "free"},
        {"tenth_hour_599s_ago", 10, 599, 0, false, 1, "hour"},
        {"tenth_hour_600s_ago", 10, 600, 0, true, 0, "hour"},
        {"tenth_hour_just_now", 10, 0, 0, false, 600, "hour"},
        {"twenty_today_just_now", 5, 0, 15, false, 3600, "day"},
        {"day_wins_over_hour", 12, 0, 8, false, 3600, "day"},
        {"remaining_299_8", 10, 300.2, 0, false, 300, "hour"},
        {"remaining_0_0005", 10, 599.9995, 0, false, 1, "hour"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        auto limiter = make();
        for (int i = 0; i < c.extra_today_early; ++i)
            limiter->commit(now_ - 3 * 3600 - i);
        for (int i = c.hits_in_hour - 1; i >= 1; --i)
            limiter->commit(now_ - c.latest_age - i);
        limiter->commit(now_ - c.latest_age);
        const RateCheckResult r = limiter->check();
        EXPECT_EQ(r.allowed, c.allowed);
        EXPECT_EQ(r.wait_seconds, c.wait);
        EXPECT_EQ(r.level, c.level);
        EXPECT_EQ(r.stat.hour, c.hits_in_hour);
        EXPECT_EQ(r.stat.day, c.hits_in_hour + c.extra_today_early);
        limiter->wait_for_saves();
    }
}

TEST_F(LimiterTest, WindowBoundaries)
{
    auto limiter = make();
    const double midnight = CloudRateLimiter::_day_start(now_);
    EXPECT_EQ(midnight, static_cast<double>(QDateTime(QDate(2024, 5, 15), QTime(0, 0)).toSecsSinceEpoch()));
    limiter->commit(now_ - 3600);      // exactly an hour old: outside the hour
    limiter->commit(midnight);         // exactly at midnight: today
    limiter->commit(midnight - 0.001); // a moment before: yesterday
    limiter->commit(now_ - 172800);    // exactly two days: kept
    limiter->commit(now_ - 172800.5);  // older: dropped
    const RateStats s = limiter->stats();
    EXPECT_EQ(s.hour, 0);
    EXPECT_EQ(s.day, 2);
    EXPECT_EQ(limiter->hits().size(), 4u);
    EXPECT_DOUBLE_EQ(s.last, now_ - 3600);
    limiter->wait_for_saves();
}

TEST_F(LimiterTest, FutureHitsCountAndLengthenTheWait)
{
    auto limiter = make();
    for (int i = 0; i < 9; ++i)
        limiter->commit(now_ - 100 - i);
    limiter->commit(now_ + 50); // the clock was set back
    const RateCheckResult r = limiter->check();
    EXPECT_FALSE(r.allowed);
    EXPECT_EQ(r.level, "hour");
    EXPECT_EQ(r.wait_seconds, 650);
    EXPECT_EQ(r.stat.hour, 10);
    limiter->wait_for_saves();
}

TEST_F(LimiterTest, RefusesThenRecoversAsHitsAgeOut)
{
    auto limiter = make();
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(limiter->check().allowed);
        limiter->commit();
        now_ += 60;
    }
    EXPECT_FALSE(limiter->check().allowed); // 10 within the hour, latest 60 s ago
    now_ += 540;
    EXPECT_TRUE(limiter->check().allowed); // 600 s after the latest
    now_ += 3600;                          // all ten have left the hour
    const RateCheckResult r = limiter->check();
    EXPECT_TRUE(r.allowed);
    EXPECT_EQ(r.level, "free");
    limiter->wait_for_saves();
}

TEST_F(LimiterTest, AStateFilePastItsBoundIsNotReadAndIsKeptAsideWhole)
{
    const QByteArray bytes =
        QByteArray::fromStdString(Json{{"hits", {now_ - 10}}}.dump()) + QByteArray(kDataFileMaxBytes, ' ');
    write_bytes(path(), bytes);
    auto limiter = make();
    EXPECT_EQ(limiter->stats(now_).hour, 0);
    limiter->commit(now_);
    limiter->wait_for_saves();
    const QStringList aside = QDir(dir_.path()).entryList({"cloud_rate_limit.json.corrupt-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(read_bytes(dir_.filePath(aside.first())), bytes);
    EXPECT_EQ(make()->stats(now_).hour, 1);
}

TEST_F(LimiterTest, DisabledAllowsAndRecordsNothing)
{
    {
        auto seeded = make();
        for (int i = 0; i < 25; ++i)
            seeded->commit(now_ - i);
        seeded->wait_for_saves();
    }
    const QByteArray before = read_bytes(path());
    auto limiter = make(false);
    const RateCheckResult r = limiter->check();
    EXPECT_TRUE(r.allowed);
    EXPECT_EQ(r.level, "free");
    EXPECT_EQ(r.stat.hour, 0);
    EXPECT_EQ(r.stat.day, 0);
    limiter->commit();
    limiter->wait_for_saves();
    EXPECT_EQ(limiter->hits().size(), 25u);
    EXPECT_EQ(read_bytes(path()), before);
    EXPECT_EQ(limiter->stats().day, 25); // stats still works
}

TEST_F(LimiterTest, StateFileShapesOnLoad)
{
    struct Case {
        const char* name;
        std::string text;
        size_t hits;
    };
    const std::string recent = std::to_string(now_ - 30);
    const std::string old = std::to_string(now_ - 3 * 86400);
    const Case cases[] = {
        {"mixed_elements", "{\"hits\": [" + recent + ", \"x\", -5, 0, true]}", 1},
        {"top_level_array", "[" + recent + "]", 0},
        {"hits_missing", "{\"saved\": 1}", 0},
        {"hits_not_array", "{\"hits\": 5}", 0},
        {"older_than_two_days", "{\"hits\": [" + old + "]}", 0},
        {"invalid_json", "{\"hits\": [", 0},
        {"unsorted_kept_sorted", "{\"hits\": [" + recent + ", " + std::to_string(now_ - 60) + "]}", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(path(), QByteArray::fromStdString(c.text));
        auto limiter = make();
        const auto hits = limiter->hits();
        EXPECT_EQ(hits.size(), c.hits);
        EXPECT_TRUE(std::is_sorted(hits.begin(), hits.end()));
    }
}

TEST_F(LimiterTest, CommitSavesOneLineWithAscendingHitsAndRealSavedTime)
{
    auto limiter = make();
    limiter->commit(now_ - 10);
    limiter->commit(now_ - 20);
    limiter->wait_for_saves();
    const QByteArray bytes = read_bytes(path());
    EXPECT_FALSE(bytes.contains('\n'));
    const Json state = Json::parse(bytes.toStdString());
    ASSERT_TRUE(state.is_object());
    EXPECT_EQ(state.begin().key(), "hits");
    EXPECT_EQ(state["hits"], Json::array({now_ - 20, now_ - 10}));
    const double real_now = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    EXPECT_NEAR(state["saved"].get<double>(), real_now, 120.0);
    EXPECT_TRUE(bytes.startsWith("{\"hits\": ["));

    // A new limiter reads what the last save wrote.
    auto reread = make();
    EXPECT_EQ(reread->hits(), (std::vector<double>{now_ - 20, now_ - 10}));
}

TEST_F(LimiterTest, OverlappingSavesEndWithTheLatestSnapshot)
{
    auto limiter = make();
    for (int i = 0; i < 200; ++i)
        limiter->commit(now_ - 1000 + i);
    limiter->wait_for_saves();
    const Json state = Json::parse(read_bytes(path()).toStdString());
    EXPECT_EQ(state["hits"].size(), 200u);
    EXPECT_EQ(state["hits"].back().get<double>(), now_ - 801);
    QDir folder(dir_.path());
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden).size(), 1) << "no temporary file is left";
}

TEST_F(LimiterTest, ResetForgetsAndSavesEmptyList)
{
    auto limiter = make();
    limiter->commit(now_);
    limiter->reset();
    limiter->wait_for_saves();
    EXPECT_TRUE(limiter->hits().empty());
    EXPECT_EQ(Json::parse(read_bytes(path()).toStdString())["hits"], Json::array());
}

TEST_F(LimiterTest, FailedSaveIsSilentAndMemoryStaysAuthoritative)
{
    const QString blocked = dir_.filePath(QStringLiteral("file-not-folder"));
    write_bytes(blocked, "x");
    CloudRateLimiter limiter(blocked + QStringLiteral("/cloud_rate_limit.json"), [this] { return now_; });
    limiter.commit();
    limiter.wait_for_saves();
    EXPECT_EQ(limiter.hits().size(), 1u);
}

TEST(RateLimitMessage, FmtWaitTable)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0 秒"},           {59, "59 秒"},        {60, "1 分钟"}, {61, "1 分 1 秒"},    {599, "9 分 59 秒"},
        {3599, "59 分 59 秒"}, {3661, "61 分 1 秒"}, {-5, "0 秒"},   {90.9, "1 分 30 秒"}, {3600, "60 分钟"},
    };
    for (const auto& [sec, text] : cases)
        EXPECT_EQ(cloud_guard::_fmt_wait(sec), QString::fromUtf8(text)) << sec;
}

TEST(RateLimitMessage, TwentyLinesWithTierTexts)
{
    RateStats stat;
    stat.hour = 10;
    stat.day = 23;
    const QStringList hour = cloud_guard::build_message("hour", 600, stat).split(QLatin1Char('\n'));
    ASSERT_EQ(hour.size(), 20);
    EXPECT_EQ(hour[0], QStringLiteral("频次太高，等待10分钟再操作"));
    EXPECT_EQ(hour[1], QString());
    EXPECT_EQ(hour[2], QStringLiteral("当前状态：最近 1 小时已累计上传 / 下载 10 次，达到 10 次上限。"));
    EXPECT_EQ(hour[3], QStringLiteral("还需等待：10 分钟"));
    EXPECT_EQ(hour[4], QStringLiteral("限流规则：此后每间隔 10 分钟仅可操作 1 次；静置满 1 小时后自动恢复自由操作。"));
    EXPECT_EQ(hour[19], QStringLiteral("· 已有的本地数据与云端备份都不会被删除。"));

    const QStringList day = cloud_guard::build_message("day", 3600, stat).split(QLatin1Char('\n'));
    ASSERT_EQ(day.size(), 20);
    EXPECT_EQ(day[0], QStringLiteral("频次太高，等待1小时再操作"));
    EXPECT_EQ(day[2], QStringLiteral("当前状态：今日已累计上传 / 下载 23 次，超过每日 20 次上限。"));
    EXPECT_EQ(day[3], QStringLiteral("还需等待：60 分钟"));
    EXPECT_EQ(day[4], QStringLiteral("限流规则：此后每间隔 1 小时仅可操作 1 次，次日 0 点自动恢复自由操作。"));
    EXPECT_FALSE(cloud_guard::build_message("day", 3600, stat).endsWith(QLatin1Char('\n')));
}

TEST(AppRateLimiter, EnvironmentSwitch)
{
    brindle::test::TempDataDir data;
    const struct {
        const char* value;
        bool enabled;
    } cases[] = {{"1", false}, {"0", true}, {" 1", true}, {nullptr, true}};
    for (const auto& c : cases) {
        if (c.value)
            qputenv("CLOUD_GUARD_DISABLE", c.value);
        else
            qunsetenv("CLOUD_GUARD_DISABLE");
        auto limiter = cloud_guard::make_app_rate_limiter();
        ASSERT_TRUE(limiter);
        EXPECT_EQ(limiter->path(), data.file(QStringLiteral("cloud_rate_limit.json")));
        limiter->commit();
        limiter->wait_for_saves();
        EXPECT_EQ(limiter->hits().size(), c.enabled ? 1u : 0u) << (c.value ? c.value : "unset");
        limiter->reset();
        limiter->wait_for_saves();
    }
    qunsetenv("CLOUD_GUARD_DISABLE");
}

} // namespace
