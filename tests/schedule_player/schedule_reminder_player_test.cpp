// Timetable reminders on the tip player: the ring first for its own length,
// then the reminder, stopped after its length; the newest request wins.
#include "schedule_player/schedule_reminder_player.h"

#include "fake_media_player.h"
#include "qt_printers.h"
#include "schedule_player/schedule_backend.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace brindle::schedule_player {
namespace {

using test::FakeMediaPlayer;

// A PCM WAV of `seconds` of silence, 8 kHz mono 16-bit.
void write_wav(const QString& path, double seconds)
{
    const quint32 rate = 8000;
    const quint32 data_size = static_cast<quint32>(seconds * rate) * 2;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QDataStream out(&f);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + data_size);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << data_size;
    f.write(QByteArray(static_cast<int>(data_size), '\0'));
}

class ScheduleReminders : public ::testing::Test {
protected:
    void SetUp() override
    {
        write_wav(music_.filePath("ring46.wav"), 4.6);
        write_wav(music_.filePath("ring04.wav"), 0.4);
        QFile bad(music_.filePath("broken.wav"));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a sound at all");
        bad.close();
        write_wav(music_.filePath("上课.wav"), 1.0);
        write_wav(music_.filePath("下课.wav"), 1.0);
        backend_.attach_players(&course_, &tip_); // same thread: direct calls
    }
    QString in_music(const QString& name) const { return "source " + music_.filePath(name); }

    QTemporaryDir music_;
    ScheduleBackend backend_;
    FakeMediaPlayer course_;
    FakeMediaPlayer tip_;
    ScheduleReminderPlayer reminders_{&backend_, music_.path()};
};

TEST_F(ScheduleReminders, TheRingTimerFollowsTheRingsOwnLength)
{
    const std::vector<std::pair<QString, int>> cases = {
        {"ring46.wav", 5000}, {"ring04.wav", 1000}, {"broken.wav", 3000}};
    for (const auto& [ring, ms] : cases) {
        reminders_._schedule_play_reminder_main("上课.wav", 60, ring);
        EXPECT_EQ(reminders_.ring_timer_ms(), ms) << ring.toStdString();
        EXPECT_EQ(reminders_.pending_reminder(), std::make_pair(QString("上课.wav"), 60));
        EXPECT_EQ(tip_.calls().mid(tip_.calls().size() - 2), (QStringList{in_music(ring), "play"}));
    }
    EXPECT_TRUE(course_.calls().isEmpty());
}

TEST_F(ScheduleReminders, TheReminderFollowsTheRingAndStopsAfterItsLength)
{
    reminders_._schedule_play_reminder_main("上课.wav", 60, "ring04.wav");
    ASSERT_TRUE(QTest::qWaitFor([&] { return reminders_.tip_timer_ms().has_value(); }, 5000));
    EXPECT_EQ(reminders_.tip_timer_ms(), 60000);
    EXPECT_FALSE(reminders_.ring_timer_ms());
    EXPECT_FALSE(reminders_.pending_reminder());
    EXPECT_EQ(tip_.calls(),
              (QStringList{"stop", in_music("ring04.wav"), "play", "stop", in_music("上课.wav"), "play"}));

    // Length 0 plays the whole file: no tip timer.
    reminders_._schedule_play_reminder_main("下课.wav", 0, "");
    EXPECT_FALSE(reminders_.tip_timer_ms());
    EXPECT_EQ(tip_.calls().mid(6), (QStringList{"stop", in_music("下课.wav"), "play"}));
    EXPECT_TRUE(course_.calls().isEmpty());
}

TEST_F(ScheduleReminders, ANewerRequestWinsAndMissingFilesChangeNothing)
{
    reminders_._schedule_play_reminder_main("上课.wav", 30, "ring46.wav");
    ASSERT_TRUE(reminders_.ring_timer_ms());
    // A reminder that is no file: nothing plays, the ring keeps going.
    reminders_._schedule_play_reminder_main("missing.wav", 10, "");
    EXPECT_EQ(reminders_.ring_timer_ms(), 5000);
    EXPECT_EQ(tip_.calls().size(), 3);
    // A newer reminder without ring: the ring stops, the first never plays.
    reminders_._schedule_play_reminder_main("下课.wav", 10, "no-such-ring.wav");
    EXPECT_FALSE(reminders_.ring_timer_ms());
    EXPECT_EQ(reminders_.tip_timer_ms(), 10000);
    reminders_._schedule_ring_done(); // a late ring end finds nothing pending
    EXPECT_EQ(tip_.calls().mid(3), (QStringList{"stop", in_music("下课.wav"), "play"}));
}

TEST_F(ScheduleReminders, ShutDownStopsEverythingAndDropsThePendingReminder)
{
    reminders_._schedule_play_reminder_main("上课.wav", 30, "ring46.wav");
    reminders_.shut_down();
    EXPECT_FALSE(reminders_.ring_timer_ms());
    EXPECT_FALSE(reminders_.pending_reminder());
    EXPECT_EQ(tip_.calls().last(), "stop");
}

} // namespace
} // namespace brindle::schedule_player
