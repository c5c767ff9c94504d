#include "schedule_mode/media_duration.h"
#include "schedule_mode/playback_group.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace brindle;
using namespace brindle::schedule_mode;

namespace {

ScheduleRow group_row(Json weekdays, const char* start_file = "")
{
    ScheduleRow row = new_row();
    row["weekdays"] = std::move(weekdays);
    row["start_file"] = start_file;
    return row;
}

Json group_slot(const char* start, const char* end)
{
    return Json{{"start", start}, {"end", end}};
}

// A course folder of empty files whose durations a fake probe reports by
// relative path; every probe call is recorded.
class CourseFolder {
public:
    explicit CourseFolder(std::map<QString, double> seconds) : seconds_(std::move(seconds))
    {
        for (const auto& [rel, _] : seconds_) {
            const QString path = dir_.filePath(rel);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            file.open(QIODevice::WriteOnly);
        }
    }

    QString path() const { return dir_.path(); }
    QStringList probed_;

    DurationProbe probe()
    {
        return [this](const QString& path) -> std::optional<double> {
            const QString rel = QDir(dir_.path()).relativeFilePath(path);
            probed_ << rel;
            const auto it = seconds_.find(rel);
            return it == seconds_.end() ? std::nullopt : std::optional<double>(it->second);
        };
    }

private:
    QTemporaryDir dir_;
    std::map<QString, double> seconds_;
};

} // namespace

TEST(PlaybackGroup, FirstSlotOfTheDayOrTheWeek)
{
    const ScheduleRow row = group_row({{"0", {group_slot("08:00", "08:45")}}, {"1", {group_slot("07:30", "08:00")}}});
    EXPECT_EQ(first_slot_seconds(row), 1800.0);
    EXPECT_EQ(first_slot_seconds(row, 0), 2700.0);
    EXPECT_EQ(first_slot_seconds(row, 1), 1800.0);
    EXPECT_EQ(first_slot_seconds(row, 3), 0.0);

    EXPECT_EQ(
        first_slot_seconds(group_row({{"0", {group_slot("08:00", "08:30")}}, {"3", {group_slot("08:00", "09:00")}}})),
        3600.0);
    // Unreadable starts and ends not after the start are passed over.
    const ScheduleRow odd =
        group_row({{"2",
                    {group_slot("x", "07:00"), group_slot("07:00", "07:00"), group_slot("09:00", "08:00"),
                     Json("08:00-09:00"), group_slot("10:00", "10:20")}}});
    EXPECT_EQ(first_slot_seconds(odd), 1200.0);
    EXPECT_EQ(first_slot_seconds(group_row(Json::object())), 0.0);
    EXPECT_EQ(first_slot_seconds(group_row(Json("broken"))), 0.0);
    EXPECT_EQ(first_slot_seconds(Json()), 0.0);
}

TEST(PlaybackGroup, GroupTables)
{
    const Json first_slot = {{"0", {group_slot("08:00", "08:45")}}}; // 2700 seconds
    struct Case {
        const char* what;
        std::vector<double> seconds;
        Json weekdays;
        PlaybackGroup group;
    };
    const Case cases[] = {
        {"fifth file passes the slot", {600, 600, 600, 780, 1200}, first_slot, {0, 5}},
        {"second file reaches it exactly", {1500, 1200, 900}, first_slot, {0, 2}},
        {"unknown lengths stay inside", {0, 0, 2700, 600}, first_slot, {0, 3}},
        {"all unknown runs to the end", {0, 0, 0}, first_slot, {0, 3}},
        {"too short runs to the end", {100, 200}, first_slot, {0, 2}},
        {"no usable slot", {3000, 3000}, Json::object(), {0, 2}},
    };
    for (const Case& c : cases) {
        std::map<QString, double> seconds;
        QStringList files;
        for (size_t i = 0; i < c.seconds.size(); ++i) {
            files << QStringLiteral("f%1.mp3").arg(i);
            seconds[files.back()] = c.seconds[i];
        }
        CourseFolder folder(seconds);
        const ScopedDurationProbe fake(folder.probe());
        EXPECT_EQ(compute_group_range(files, folder.path(), group_row(c.weekdays)), c.group) << c.what;
    }
    EXPECT_EQ(compute_group_range({}, "", group_row(first_slot)), (PlaybackGroup{0, 0}));
    EXPECT_EQ(group_end_by_duration({}, "", 2700, 0), 0);
}

TEST(PlaybackGroup, StartFileMatching)
{
    const QStringList files = {"lesson1/01.mp3", "a/x.mp4", "lesson1/03.mp3", "b/x.mp4", "lesson2/03.mp3"};
    const Json no_slot = Json::object();
    struct Case {
        const char* start_file;
        int start;
    };
    const Case cases[] = {
        {"lesson2/03.mp3", 2}, // same name earlier in another folder wins
        {"03.mp3", 2},         {"  lesson1/01.mp3\t", 0}, {"b/x.mp4", 1}, {"missing.mp3", 0}, {"", 0},
        {"LESSON1/03.MP3", 0}, {"c\\x.mp4", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(compute_group_range(files, "", group_row(no_slot, c.start_file)), (PlaybackGroup{c.start, 5}))
            << c.start_file;
    const QStringList distinct = {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "lesson2/03.mp3"};
    EXPECT_EQ(compute_group_range(distinct, "", group_row(no_slot, "lesson2/03.mp3")), (PlaybackGroup{4, 5}));
}

TEST(PlaybackGroup, StartIndexIsHeldWithinTheList)
{
    CourseFolder folder({{"a.mp3", 100}, {"b.mp3", 100}, {"c.mp3", 100}, {"d.mp3", 100}, {"e.mp3", 100}});
    const ScopedDurationProbe fake(folder.probe());
    const QStringList files = {"a.mp3", "b.mp3", "c.mp3", "d.mp3", "e.mp3"};
    EXPECT_EQ(group_end_by_duration(files, folder.path(), 50, 12), 5);
    EXPECT_EQ(folder.probed_, QStringList{"e.mp3"});
    folder.probed_.clear();
    EXPECT_EQ(group_end_by_duration(files, folder.path(), 150, -3), 2);
    EXPECT_EQ(folder.probed_, (QStringList{"a.mp3", "b.mp3"}));
    EXPECT_EQ(group_end_by_duration(files, folder.path(), 0, 2), 5);
    EXPECT_EQ(group_end_by_duration(files, folder.path(), -1, 2), 5);
}

TEST(PlaybackGroup, CacheSparesReadingAndHoldsWhatWasMeasured)
{
    CourseFolder folder({{"u/1.mp3", 600}, {"u/2.mp3", 0}, {"u/3.mp3", 1500}, {"u/4.mp3", 900}, {"u/5.mp3", 50}});
    const ScopedDurationProbe fake(folder.probe());
    const QStringList files = {"u/1.mp3", "u/2.mp3", "u/3.mp3", "u/4.mp3", "u/5.mp3"};
    const ScheduleRow row = group_row({{"4", {group_slot("14:00", "14:45")}}});

    DurationCache cache{{"u/1.mp3", 600.0}};
    const PlaybackGroup with_cache = compute_group_range(files, folder.path() + "/", row, &cache);
    EXPECT_EQ(with_cache, (PlaybackGroup{0, 4}));
    EXPECT_EQ(folder.probed_, (QStringList{"u/2.mp3", "u/3.mp3", "u/4.mp3"}));
    EXPECT_EQ(cache, (DurationCache{{"u/1.mp3", 600.0}, {"u/2.mp3", 0.0}, {"u/3.mp3", 1500.0}, {"u/4.mp3", 900.0}}));

    folder.probed_.clear();
    EXPECT_EQ(compute_group_range(files, folder.path(), row, &cache), with_cache);
    EXPECT_TRUE(folder.probed_.isEmpty());
    // Without a cache every file of the group is measured afresh, to the same group.
    EXPECT_EQ(compute_group_range(files, folder.path(), row), with_cache);
    EXPECT_EQ(folder.probed_.size(), 4);
}
