// The program's own players against a real sound server: what they play must
// reach the server's sink, which the test records. Covers the reminder sound
// (the user's file and the default file), a course file through the
// timetable's backend with its position reported back, and the timetable
// engine resuming a course at its stored position.
#include "Calendar/app/deferred_media_player.h"
#include "Calendar/app/qt_media_player_port.h"
#include "Calendar/core/config.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/reminders/reminder_media_port.h"
#include "Calendar/reminders/reminder_sound_player.h"
#include "audio/private_sound_server.h"
#include "audio/tone_files.h"
#include "platform/fs_name_codec.h"
#include "schedule_mode/schedule_file.h"
#include "schedule_mode/schedule_store.h"
#include "schedule_player/schedule_backend.h"
#include "schedule_player/schedule_engine.h"
#include "support/temp_data_dir.h"
#include "support/signal_counter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace brindle;
using brindle::test::audible;
using brindle::test::holds_tone;
using brindle::test::PrivateSoundServer;
using brindle::test::sound_windows;
using brindle::test::write_tone_wav;

namespace {

PrivateSoundServer* g_server = nullptr;

// One server for the whole process; the first test starts it.
class SoundServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        g_server = new PrivateSoundServer;
    }
    void TearDown() override
    {
        delete g_server;
        g_server = nullptr;
    }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

// The program's media thread: an event-loop thread whose players are made on
// it, as the window makes them.
class MediaThread {
public:
    MediaThread()
    {
        thread_.setObjectName(QStringLiteral("media"));
        start_thread(&thread_);
    }
    ~MediaThread()
    {
        for (QObject* player : players_)
            player->deleteLater();
        thread_.quit();
        thread_.wait(5000);
    }

    QThread* thread() { return &thread_; }

    // What the player's back end says of itself, read on the media thread:
    // for a failure's message.
    std::string describe(DeferredMediaPlayer* player)
    {
        QString text = QStringLiteral("no back end");
        QMetaObject::invokeMethod(
            player,
            [&] {
                if (const QObject* b = player->backend())
                    text = QStringLiteral("state %1, status %2, error %3 \"%4\", position %5 ms")
                               .arg(b->property("playbackState").toInt())
                               .arg(b->property("mediaStatus").toInt())
                               .arg(b->property("error").toInt())
                               .arg(b->property("errorString").toString())
                               .arg(b->property("position").toLongLong());
            },
            Qt::BlockingQueuedConnection);
        return text.toStdString();
    }

    // A player with a timetable port as its child, both on the media thread.
    std::pair<DeferredMediaPlayer*, QtMediaPlayerPort*> make_player()
    {
        DeferredMediaPlayer* player = nullptr;
        QtMediaPlayerPort* port = nullptr;
        QObject maker;
        maker.moveToThread(&thread_);
        QMetaObject::invokeMethod(
            &maker,
            [&] {
                player = new DeferredMediaPlayer;
                port = new QtMediaPlayerPort(player);
            },
            Qt::BlockingQueuedConnection);
        players_.push_back(player);
        return {player, port};
    }

private:
    GuardedThread thread_;
    std::vector<QObject*> players_;
};

class AudioThroughServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(g_server, nullptr);
        if (!PrivateSoundServer::installed())
            GTEST_SKIP() << g_server->failure().toStdString();
    }

    // Records from before `start` until `enough` of it has reached the sink:
    // a loaded machine starts a player and renders its sound late.
    std::vector<test::SoundWindow>
    record_until(const std::function<void()>& start,
                 const std::function<bool(const std::vector<test::SoundWindow>&)>& enough)
    {
        g_server->start_recording();
        start();
        (void)QTest::qWaitFor([&] { return enough(sound_windows(g_server->recorded(), PrivateSoundServer::kRate)); },
                              30000);
        return sound_windows(g_server->stop_recording(), PrivateSoundServer::kRate);
    }

    // Records until the sink has been silent for half a second: what was
    // playing has ended, so the next recording holds only what comes next.
    void wait_for_quiet()
    {
        const auto windows =
            record_until([] {},
                         [](const std::vector<test::SoundWindow>& w) {
                             return w.size() >= 2 && !audible(w[w.size() - 1]) && !audible(w[w.size() - 2]);
                         });
        ASSERT_GE(windows.size(), 2u);
        ASSERT_FALSE(audible(windows.back())) << "the sink never fell silent: " << describe(windows);
    }

    static std::function<bool(const std::vector<test::SoundWindow>&)> heard(double hertz, long windows)
    {
        return [=](const std::vector<test::SoundWindow>& w) { return windows_with(w, hertz) >= windows; };
    }

    static long windows_with(const std::vector<test::SoundWindow>& windows, double hertz)
    {
        return std::count_if(windows.begin(), windows.end(),
                             [hertz](const test::SoundWindow& w) { return holds_tone(w, hertz); });
    }

    // Loudness and pitch of each window, for a failure's message.
    static std::string describe(const std::vector<test::SoundWindow>& windows)
    {
        QString text;
        for (const test::SoundWindow& w : windows)
            text += QStringLiteral("%1/%2 ").arg(w.rms, 0, 'f', 2).arg(w.hertz, 0, 'f', 0);
        return text.toStdString();
    }

    test::TempDataDir data_;
    MediaThread media_;
};

// First of the file: the server is not up yet. A program started before its
// sound server must not stay silent once the server is up.
TEST_F(AudioThroughServer, APlayBeforeTheServerRunsIsReportedAndTheServerIsUsedOnceUp)
{
    const QString tone = data_.file(QStringLiteral("early.wav"));
    write_tone_wav(tone, {{550, 1.5}});
    DeferredMediaPlayer* player = media_.make_player().first;
    // The report is sent from the media thread, at any time after the play is queued.
    test::SignalCounter missing(player, &DeferredMediaPlayer::audioOutputMissing);
    const auto play = [player, tone] {
        QMetaObject::invokeMethod(player, "setSource", Q_ARG(QUrl, QUrl::fromLocalFile(tone)));
        QMetaObject::invokeMethod(player, "play");
    };
    if (!g_server->running()) {
        play();
        // A generous bound: on a loaded machine loading the media back end alone takes seconds.
        EXPECT_TRUE(missing.wait_for(1, 60000));
        EXPECT_EQ(player->backend(), nullptr);
    }
    ASSERT_TRUE(g_server->start()) << g_server->failure().toStdString();
    const auto windows = record_until(play, heard(550, 4));
    EXPECT_GE(windows_with(windows, 550), 4) << describe(windows);
    EXPECT_EQ(missing.count(), 1);
}

TEST_F(AudioThroughServer, TheReminderSoundReachesTheSink)
{
    ASSERT_TRUE(g_server->start()) << g_server->failure().toStdString();
    QTemporaryDir program_dir;
    const QString music = data_.file(QStringLiteral("music.wav"));
    write_tone_wav(music, {{440, 1.5}});
    write_tone_wav(program_dir.filePath(QStringLiteral("reminder.wav")), {{880, 1.5}});
    Config config;
    DeferredMediaPlayer* player = media_.make_player().first;
    QueuedPlayerPort port([player] { return player; }, [this] { return media_.thread(); });
    ReminderSoundPlayer sound(
        config, port, [] { return false; }, program_dir.path());

    // The user's music, then with none set (and no system beep) the default file.
    config.put("reminder_music_file", music.toStdString());
    const auto own =
        record_until([&] { EXPECT_TRUE(sound.play_reminder_sound(QStringLiteral("reminder"))); }, heard(440, 4));
    EXPECT_GE(windows_with(own, 440), 4) << describe(own);
    EXPECT_EQ(windows_with(own, 880), 0) << describe(own);
    // The recording stops once the tone is heard; its last half second still plays.
    wait_for_quiet();

    config.put("reminder_music_file", "");
    const auto fallback =
        record_until([&] { EXPECT_TRUE(sound.play_reminder_sound(QStringLiteral("task"))); }, heard(880, 4));
    EXPECT_GE(windows_with(fallback, 880), 4) << describe(fallback);
    EXPECT_EQ(windows_with(fallback, 440), 0) << describe(fallback);
}

// Names as the disk holds them: not ASCII, with spaces and quotes, and bytes
// that are not UTF-8, as reminder music and as course files.
TEST_F(AudioThroughServer, AFileOfAnyNameReachesTheSink)
{
    ASSERT_TRUE(g_server->start()) << g_server->failure().toStdString();
    const QString music = data_.file(QStringLiteral("提醒音.wav"));
    write_tone_wav(music, {{523, 1.5}});
    Config config;
    DeferredMediaPlayer* player = media_.make_player().first;
    QueuedPlayerPort port([player] { return player; }, [this] { return media_.thread(); });
    ReminderSoundPlayer sound(
        config, port, [] { return false; }, data_.file(QStringLiteral("program")));
    config.put("reminder_music_file", music.toStdString());
    const auto rung =
        record_until([&] { EXPECT_TRUE(sound.play_reminder_sound(QStringLiteral("reminder"))); }, heard(523, 4));
    EXPECT_GE(windows_with(rung, 523), 4) << describe(rung);

    schedule_player::ScheduleBackend backend;
    backend.attach_players(media_.make_player().second, media_.make_player().second);
    test::SignalCounter failed(&backend, &schedule_player::ScheduleBackend::sig_course_failed);
    const std::pair<QString, double> courses[] = {
        {QStringLiteral("01_第一课.wav"), 660}, {fs_decode("bad\xff.wav"), 770}, {QStringLiteral("a b 'c'.wav"), 880}};
    for (const auto& [name, hertz] : courses) {
        const QString course = data_.file(name);
        write_tone_wav(course, {{hertz, 1.5}});
        const auto played =
            record_until([&] { EXPECT_TRUE(backend.open_course(course, 0, false).isEmpty()); }, heard(hertz, 4));
        EXPECT_GE(windows_with(played, hertz), 4) << name.toStdString() << " " << describe(played);
        backend.close_course();
    }
    EXPECT_EQ(failed.count(), 0);
}

TEST_F(AudioThroughServer, ACourseFilePlaysToItsEndAndItsPositionMoves)
{
    ASSERT_TRUE(g_server->start()) << g_server->failure().toStdString();
    const QString course = data_.file(QStringLiteral("lesson.wav"));
    write_tone_wav(course, {{660, 3.0}});
    schedule_player::ScheduleBackend backend;
    const auto [course_player, course_port] = media_.make_player();
    backend.attach_players(course_port, media_.make_player().second);
    test::SignalCounter missing(course_player, &DeferredMediaPlayer::audioOutputMissing);

    std::vector<int> positions;
    QElapsedTimer played;
    const auto windows = record_until(
        [&] {
            EXPECT_TRUE(backend.open_course(course, 0, false).isEmpty());
            played.start();
            while (played.elapsed() < 30000 && !backend.poll()->finished) {
                QTest::qWait(200);
                positions.push_back(static_cast<int>(*backend.poll()->position));
            }
        },
        heard(660, 8));
    const auto report = backend.poll();
    EXPECT_TRUE(report->finished);
    EXPECT_EQ(report->duration, 3.0);
    ASSERT_FALSE(positions.empty());
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_GE(positions.back(), 2) << media_.describe(course_player);
    EXPECT_GE(windows_with(windows, 660), 8) << describe(windows);
    EXPECT_EQ(missing.count(), 0) << "the play found no audio output";
}

TEST_F(AudioThroughServer, TheEngineResumesACourseAtItsStoredPositionOnTheRealPlayer)
{
    ASSERT_TRUE(g_server->start()) << g_server->failure().toStdString();
    // 6 s of a low tone, then 4 s of a high one: a resume at 6 s plays only the high one.
    const QString courses = data_.file(QStringLiteral("courses"));
    QDir().mkpath(courses);
    write_tone_wav(courses + QStringLiteral("/01.wav"), {{330, 6.0}, {990, 4.0}});
    Json row = schedule_mode::new_row();
    row["name"] = "语文";
    row["weekdays"]["0"] = Json::array({Json{{"start", "08:00"}, {"end", "08:45"}}});
    row["course_dir"] = courses.toStdString();
    row["progress"] = Json{{"file", "01.wav"}, {"pos", "00:00:06"}};
    Json cfg = schedule_mode::default_config();
    cfg["rows"] = Json::array({row});
    cfg["running"] = true;
    schedule_mode::ScheduleStore store(data_.file(QStringLiteral("schedule.json")));
    store.save(cfg);

    auto backend = std::make_shared<schedule_player::ScheduleBackend>();
    backend->attach_players(media_.make_player().second, media_.make_player().second);
    // What the window does with the engine's course requests.
    QObject::connect(
        backend.get(), &schedule_player::ScheduleBackend::sig_play_course, backend.get(),
        [b = backend.get()](const QString& path, int start, bool video) { b->open_course(path, start, video); });
    QObject::connect(backend.get(), &schedule_player::ScheduleBackend::sig_stop_course, backend.get(),
                     [b = backend.get()] { b->close_course(); });
    std::vector<int> reported;
    QObject::connect(backend.get(), &schedule_player::ScheduleBackend::sig_progress, backend.get(),
                     [&reported](int, const QString&, int pos, int) { reported.push_back(pos); });

    QElapsedTimer since_entry;
    since_entry.start();
    const QDateTime entry(QDate(2024, 3, 4), QTime(8, 0, 5));
    schedule_player::ScheduleEngineOptions options;
    options.clock = [&] { return entry.addMSecs(since_entry.elapsed()); };
    options.store = &store;
    options.music_folder = data_.file(QStringLiteral("music"));
    const auto engine = schedule_player::ScheduleEngine::create(backend, cfg, options);

    const auto windows = record_until(
        [&] {
            // Ticks until the player has moved two seconds on, within the file's rest.
            for (int tick = 0; tick < 60 && (reported.empty() || reported.back() < 8); ++tick) {
                engine->tick();
                QTest::qWait(500);
            }
        },
        heard(990, 8));
    EXPECT_EQ(windows_with(windows, 330), 0) << describe(windows);
    EXPECT_GE(windows_with(windows, 990), 8) << describe(windows);
    ASSERT_FALSE(reported.empty());
    EXPECT_GE(reported.front(), 6);
    EXPECT_GE(reported.back(), 8) << ::testing::PrintToString(reported);
    EXPECT_EQ(engine->state_snapshot().rows.at(0).duration, 10);
    engine->stop();
}

} // namespace
