#include "Calendar/core/data_paths.h"
#include "Calendar/core/hardcoded_holidays.h"
#include "Calendar/core/holiday_manager.h"
#include "fake_holiday_sources.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <thread>

using namespace brindle;
using brindle::test::FakeHolidaySources;
using brindle::test::read_bytes;
using brindle::test::TempDataDir;
using brindle::test::write_bytes;

namespace {

const QString kRest = QStringLiteral("休");
const QString kWork = QStringLiteral("班");

HolidayYearFetch tencent(Json marks)
{
    return {std::move(marks), QStringLiteral("tencent")};
}

// The built-in marks of one year, as a source would report them.
Json builtin_marks(int year)
{
    Json marks = Json::object();
    for (const auto& [date, mark] : hardcoded_holidays()) {
        if (date.startsWith(QString::number(year)))
            marks[date.toStdString()] = mark.toStdString();
    }
    return marks;
}

class HolidayManagerTest : public ::testing::Test {
protected:
    TempDataDir data_;
    std::shared_ptr<FakeHolidaySources> sources_ = std::make_shared<FakeHolidaySources>();
    int callbacks_ = 0;

    std::unique_ptr<HolidayManager> make()
    {
        const HttpGet http_get = [](const QString&, double, MonotonicDeadline, int, const QString&) {
            return QString();
        };
        return std::make_unique<HolidayManager>([this] { ++callbacks_; }, sources_, http_get,
                                                [] { return QDateTime(QDate(2026, 3, 1), QTime(9, 0)); });
    }
};

TEST_F(HolidayManagerTest, BuiltInTable)
{
    EXPECT_EQ(hardcoded_holidays().size(), 72u);
    auto hm = make();
    struct Case {
        const char* date;
        std::optional<QString> mark;
    };
    const Case cases[] = {{"2025-10-01", kRest},        {"2025-09-28", kWork},      {"2026-02-14", kWork},
                          {"2025-01-28", kRest},        {"2026-02-23", kRest},      {"2025-10-09", std::nullopt},
                          {"2024-10-01", std::nullopt}, {"2025-10-1", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(hm->get_holiday_type(c.date), c.mark) << c.date;
}

TEST_F(HolidayManagerTest, CacheFileOverridesBuiltInAndBadValuesAreIgnored)
{
    write_bytes(holidays_file(), "{\"2026-02-14\": \"休\", \"2026-03-02\": 5, \"2026-03-03\": \"假\"}");
    auto hm = make();
    EXPECT_EQ(hm->get_holiday_type("2026-02-14"), kRest);
    EXPECT_EQ(hm->get_holiday_type("2026-03-02"), std::nullopt);
    EXPECT_EQ(hm->get_holiday_type("2026-03-03"), std::nullopt);
    EXPECT_EQ(hm->online_part(), Json({{"2026-02-14", "休"}}));
}

TEST_F(HolidayManagerTest, CacheFileThatIsNoObjectChangesNothing)
{
    for (const QByteArray bytes : {QByteArray("[\"2026-02-14\"]"), QByteArray("not json")}) {
        write_bytes(holidays_file(), bytes);
        auto hm = make();
        EXPECT_EQ(hm->get_holiday_type("2026-02-14"), kWork);
        EXPECT_TRUE(hm->online_part().empty());
        EXPECT_EQ(read_bytes(holidays_file()), bytes);
    }
}

TEST_F(HolidayManagerTest, UpdateWithBuiltInMarksChangesNothingButRecordsSuccess)
{
    sources_->years_[2025] = tencent(builtin_marks(2025));
    sources_->years_[2026] = tencent(builtin_marks(2026));
    auto hm = make();
    EXPECT_FALSE(hm->refresh_online(std::vector<int>{2025, 2026}));
    EXPECT_TRUE(hm->online_part().empty());
    EXPECT_FALSE(QFileInfo::exists(holidays_file()));
    ASSERT_EQ(sources_->stamps_.size(), 1u);
    EXPECT_TRUE(sources_->stamps_[0].ok);
    EXPECT_EQ(sources_->stamps_[0].label, "腾讯节假日");
    EXPECT_EQ(sources_->stamps_[0].detail, "更新成功（数据源：腾讯节假日），共 0 条");
    EXPECT_EQ(sources_->stored_.last_result, sources_->stamps_[0].detail);
    EXPECT_TRUE(sources_->http_get_seen_);
}

TEST_F(HolidayManagerTest, DefaultYearsAreThisYearAndNext)
{
    sources_->stored_.source = "holidaycn";
    auto hm = make();
    hm->refresh_online();
    ASSERT_EQ(sources_->fetches_.size(), 2u);
    EXPECT_EQ(sources_->fetches_[0], std::make_pair(2026, QStringLiteral("holidaycn")));
    EXPECT_EQ(sources_->fetches_[1].first, 2027);
}

TEST_F(HolidayManagerTest, PartialUpdateMergesStoresAndRecordsTheMissingYear)
{
    sources_->years_[2026] = tencent(Json{{"2026-02-14", "休"}, {"2026-12-31", "休"}, {"2026-01-01", "休"}});
    auto hm = make();
    EXPECT_TRUE(hm->refresh_online(std::vector<int>{2026, 2027}, false));
    EXPECT_EQ(hm->get_holiday_type("2026-02-14"), kRest);
    EXPECT_EQ(hm->get_holiday_type("2026-12-31"), kRest);
    // Equal to the built-in mark: never stored.
    const Json expected = {{"2026-02-14", "休"}, {"2026-12-31", "休"}};
    EXPECT_EQ(hm->online_part(), expected);
    EXPECT_EQ(load_json(holidays_file(), Json::object()), expected);
    EXPECT_TRUE(read_bytes(holidays_file()).contains("\"休\""));
    ASSERT_EQ(sources_->stamps_.size(), 1u);
    EXPECT_FALSE(sources_->stamps_[0].ok);
    EXPECT_EQ(sources_->stamps_[0].detail, "部分年份无数据（2027），已保留本地缓存");
    EXPECT_EQ(callbacks_, 0);
}

// Nothing delivered: a failure under a source that was asked, no failure
// under the offline choice, which asks none.
TEST_F(HolidayManagerTest, NoSourceDeliversOrLocal)
{
    struct Case {
        const char* source;
        bool offline;
        const char* detail;
    };
    for (const Case& c : {Case{"auto", false, "所选数据源暂不可用，已保留本地缓存与内置数据"},
                          Case{"local", true, "所选数据源不联网，未获取新数据"}}) {
        SCOPED_TRACE(c.source);
        sources_->stamps_.clear();
        sources_->stored_.source = c.source;
        auto hm = make();
        const HolidayRefreshReport report = hm->refresh_online_run(std::vector<int>{2025, 2026}, true);
        EXPECT_FALSE(report.changed);
        EXPECT_FALSE(report.reached_source);
        EXPECT_EQ(report.offline, c.offline);
        ASSERT_EQ(sources_->stamps_.size(), 1u);
        EXPECT_FALSE(sources_->stamps_[0].ok);
        EXPECT_EQ(sources_->stamps_[0].detail, c.detail);
    }
}

// A run stopped on the way leaves the map, holidays.json and the settings as
// they were, and one stopped while it waits for another ends without it.
TEST_F(HolidayManagerTest, AStoppedRunChangesNothingAndNeedNotWaitForAnother)
{
    sources_->years_[2026] = tencent(Json{{"2026-12-31", "休"}});
    sources_->years_[2027] = tencent(Json{{"2027-12-31", "休"}});
    auto hm = make();
    const HolidayRefreshReport stopped =
        hm->refresh_online_run(std::vector<int>{2026, 2027}, true, [this] { return !sources_->fetches_.empty(); });
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(sources_->fetches_.size(), 1u);
    EXPECT_EQ(hm->get_holiday_type("2026-12-31"), std::nullopt);
    EXPECT_TRUE(sources_->stamps_.empty());
    EXPECT_FALSE(QFileInfo::exists(holidays_file()));

    // A first run held inside its stop test keeps the run lock.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread first([&] {
        bool held = false;
        hm->refresh_online_run(std::vector<int>{2026}, false, [&] {
            if (!held) {
                held = true;
                entered.set_value();
                released.wait();
            }
            return false;
        });
    });
    entered.get_future().wait();
    auto second = std::async(
        std::launch::async, [&] { return hm->refresh_online_run(std::vector<int>{2027}, false, [] { return true; }); });
    const bool ended_alone = second.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    release.set_value();
    first.join();
    ASSERT_TRUE(ended_alone);
    EXPECT_TRUE(second.get().stopped);
    EXPECT_EQ(hm->get_holiday_type("2026-12-31"), kRest);
    EXPECT_EQ(hm->get_holiday_type("2027-12-31"), std::nullopt);
}

TEST_F(HolidayManagerTest, LaterUpdatesKeepOldMarksAndOverrideChangedOnes)
{
    sources_->years_[2027] = tencent(Json{{"2027-01-01", "休"}, {"2027-02-06", "休"}});
    auto hm = make();
    ASSERT_TRUE(hm->refresh_online(std::vector<int>{2027}));
    sources_->years_[2027] = tencent(Json{{"2027-02-06", "班"}});
    EXPECT_TRUE(hm->refresh_online(std::vector<int>{2027}));
    EXPECT_EQ(hm->get_holiday_type("2027-01-01"), kRest);
    EXPECT_EQ(hm->get_holiday_type("2027-02-06"), kWork);
    const Json expected = {{"2027-01-01", "休"}, {"2027-02-06", "班"}};
    EXPECT_EQ(load_json(holidays_file(), Json::object()), expected);
    EXPECT_FALSE(hm->refresh_online(std::vector<int>{2027}));
}

TEST_F(HolidayManagerTest, OnlineDataIsCheckedBeforeTheMerge)
{
    sources_->years_[2027] = tencent(Json{{"2027-01-01", "休"},
                                          {"2026-05-01", "班"}, // another year
                                          {"2027-1-2", "休"},   // not zero-padded
                                          {"2027-02-30", "休"}, // no such day
                                          {"2027-03-01", "假"}, // unknown mark
                                          {"2027-03-02", 1},
                                          {"../../x", "休"}});
    auto hm = make();
    EXPECT_TRUE(hm->refresh_online(std::vector<int>{2027}));
    EXPECT_EQ(hm->online_part(), Json({{"2027-01-01", "休"}}));
    EXPECT_EQ(hm->get_holiday_type("2026-05-01"), kRest);
    EXPECT_TRUE(read_bytes(data_.file("crash.log")).contains("6 entries dropped"));

    sources_->years_[2027] = tencent(Json::array({"2027-01-01"}));
    EXPECT_TRUE(hm->fetch_online_year(2027).empty());
}

TEST_F(HolidayManagerTest, FailingFetchClearsTheSourceAndPrintsALine)
{
    sources_->years_[2027] = tencent(Json{{"2027-01-01", "休"}});
    auto hm = make();
    EXPECT_EQ(hm->fetch_online_year(2027).size(), 1u);
    EXPECT_EQ(hm->last_used_source(), "tencent");
    sources_->fetch_throws_ = true;
    testing::internal::CaptureStdout();
    EXPECT_TRUE(hm->fetch_online_year(2027).empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "节假日联网更新失败(2027): network down\n");
    EXPECT_EQ(hm->last_used_source(), "");
}

TEST_F(HolidayManagerTest, WithoutSourcesEveryYearFails)
{
    HolidayManager hm;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(hm.refresh_online(std::vector<int>{2027}));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("节假日联网更新失败(2027)"), std::string::npos);
}

TEST_F(HolidayManagerTest, SettingsFailureIsSwallowedAndTheMergeStillStored)
{
    sources_->save_throws_ = true;
    sources_->years_[2027] = tencent(Json{{"2027-01-01", "休"}});
    auto hm = make();
    EXPECT_TRUE(hm->refresh_online(std::vector<int>{2027}, false));
    EXPECT_EQ(load_json(holidays_file(), Json::object()), Json({{"2027-01-01", "休"}}));
}

// A refresh queued by a manager that is destroyed before the loop's next turn
// does not call back into whoever owned it.
TEST_F(HolidayManagerTest, ARefreshQueuedByAManagerThatIsGoneIsDropped)
{
    sources_->years_[2027] = tencent(Json{{"2027-01-01", "休"}});
    ASSERT_TRUE(make()->refresh_online(std::vector<int>{2027}, true));
    QCoreApplication::processEvents();
    EXPECT_EQ(callbacks_, 0);
}

TEST_F(HolidayManagerTest, RefreshCallbackRunsOnTheEventLoopOnlyWhenAskedAndChanged)
{
    sources_->years_[2027] = tencent(Json{{"2027-01-01", "休"}});
    auto hm = make();
    ASSERT_TRUE(hm->refresh_online(std::vector<int>{2027}, true));
    EXPECT_EQ(callbacks_, 0); // not before the next turn of the loop
    QCoreApplication::processEvents();
    EXPECT_EQ(callbacks_, 1);
    EXPECT_FALSE(hm->refresh_online(std::vector<int>{2027}, true));
    QCoreApplication::processEvents();
    EXPECT_EQ(callbacks_, 1);
}

TEST_F(HolidayManagerTest, UnreadableCacheIsCopiedAsideBeforeItIsReplaced)
{
    const QByteArray corrupt = "{\"2027-01-01\": \"休\"";
    write_bytes(holidays_file(), corrupt);
    sources_->years_[2027] = tencent(Json{{"2027-01-02", "休"}});
    auto hm = make();
    ASSERT_TRUE(hm->refresh_online(std::vector<int>{2027}, false));
    const QStringList copies = QDir(data_.path()).entryList({"holidays.json.corrupt-*"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(read_bytes(data_.file(copies[0])), corrupt);
}

TEST_F(HolidayManagerTest, AddAndRemoveStayInMemory)
{
    auto hm = make();
    hm->add_holiday("2025-12-25", kRest);
    EXPECT_EQ(hm->get_holiday_type("2025-12-25"), kRest);
    EXPECT_EQ(callbacks_, 1);
    hm->remove_holiday("2025-10-01");
    EXPECT_EQ(hm->get_holiday_type("2025-10-01"), std::nullopt);
    hm->remove_holiday("2025-10-01");
    EXPECT_EQ(callbacks_, 2);
    EXPECT_FALSE(QFileInfo::exists(holidays_file()));
    EXPECT_EQ(make()->get_holiday_type("2025-12-25"), std::nullopt);
}

// A refresh merges on worker threads while the GUI thread keeps looking dates up.
TEST_F(HolidayManagerTest, LookupsDuringConcurrentRefreshes)
{
    Json many = Json::object();
    for (QDate d(2027, 1, 1); d.year() == 2027; d = d.addDays(1))
        many[d.toString(Qt::ISODate).toStdString()] = d.dayOfWeek() >= 6 ? "班" : "休";
    sources_->years_[2027] = tencent(many);
    auto hm = make();
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < 2; ++i)
        workers.emplace_back([&] {
            hm->refresh_online(std::vector<int>{2027}, false);
            ++finished;
        });
    int torn = 0;
    const auto look_up_the_year = [&] {
        int seen = 0;
        for (QDate d(2027, 1, 1); d.year() == 2027; d = d.addDays(1)) {
            if (const auto mark = hm->get_holiday_type(d.toString(Qt::ISODate))) {
                ++seen;
                torn += (*mark == kRest || *mark == kWork) ? 0 : 1;
            }
        }
        return seen;
    };
    // Reads race the writers until both refreshes have ended, however they end.
    do {
        look_up_the_year();
    } while (finished.load() < 2);
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(look_up_the_year(), int(many.size()));
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(load_json(holidays_file(), Json::object()).size(), many.size());
}

} // namespace
