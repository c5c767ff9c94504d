#include "schedule_mode/course_duration_cache.h"

#include "support/temp_data_dir.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace brindle::schedule_mode;

TEST(CourseDurationCache, KeepsMeasuredFilesUntilTheyChange)
{
    brindle::test::TempDataDir dir;
    brindle::test::write_bytes(dir.file("a.mp3"), "one");
    brindle::test::write_bytes(dir.file("b.mp3"), "two");
    CourseDurationCache cache;
    DurationCache* d = cache.open(dir.path());
    d->insert("a.mp3", 60.0);
    d->insert("b.mp3", 30.0);
    d->insert("gone.mp3", 10.0);
    cache.stamp(dir.path());
    EXPECT_EQ(cache.open(dir.path())->size(), 3); // a missing file stays missing
    cache.stamp(dir.path());

    brindle::test::write_bytes(dir.file("b.mp3"), "longer now");
    brindle::test::write_bytes(dir.file("gone.mp3"), "back");
    d = cache.open(dir.path());
    EXPECT_EQ(d->keys(), QList<QString>{"a.mp3"});
    EXPECT_EQ(d->value("a.mp3"), 60.0);
    EXPECT_TRUE(cache.open(dir.file("other"))->isEmpty());
}
