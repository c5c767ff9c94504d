#include "Calendar/core/config.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/reminders/reminder_media_port.h"
#include "Calendar/reminders/reminder_sound_player.h"
#include "fake_media_port.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace brindle;

namespace {

class SoundPlayerTest : public ::testing::Test {
protected:
    test::TempDataDir data_;
    QTemporaryDir program_dir_;
    Config config_;
    test::FakeMediaPort media_;
    bool beep_available_ = true;
    int beeps_ = 0;
    ReminderSoundPlayer sound_{config_, media_,
                               [this] {
                                   ++beeps_;
                                   return beep_available_;
                               },
                               program_dir_.path()};

    QString make_file(const QString& path)
    {
        test::write_bytes(path, "RIFF");
        return path;
    }
};

TEST_F(SoundPlayerTest, ConfiguredMusicIsStoppedSetAndPlayedInOrder)
{
    const QString music = make_file(data_.file("song.mp3"));
    config_.put("reminder_music_file", music.toStdString());
    EXPECT_TRUE(sound_.play_reminder_sound(QStringLiteral("task")));
    EXPECT_EQ(media_.calls_, (QStringList{"stop", "setSource " + music, "play"}));
    EXPECT_EQ(beeps_, 0);

    // A second ring stops the first before its own source is set.
    EXPECT_TRUE(sound_.play_reminder_sound(QStringLiteral("countdown")));
    EXPECT_EQ(media_.calls_.mid(3), (QStringList{"stop", "setSource " + music, "play"}));
}

TEST_F(SoundPlayerTest, FallbackChain)
{
    struct Case {
        const char* name;
        bool music_set, music_exists, beep, wav;
        bool result;
        QStringList calls;
        bool says_none_found;
    };
    const QString wav = QDir(program_dir_.path()).filePath(QStringLiteral("reminder.wav"));
    const Case cases[] = {
        {"no music, beep", false, false, true, true, true, {"stop"}, false},
        {"deleted music rings the beep, not the file", true, false, true, true, true, {"stop"}, false},
        {"no beep: default file", false, false, false, true, true, {"stop", "setSource " + wav, "play"}, false},
        {"nothing playable", true, false, false, false, false, {"stop"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(wav);
        if (c.wav)
            make_file(wav);
        const QString music = data_.file("gone.mp3");
        QFile::remove(music);
        if (c.music_exists)
            make_file(music);
        config_.put("reminder_music_file", c.music_set ? music.toStdString() : std::string());
        beep_available_ = c.beep;
        media_.calls_.clear();

        testing::internal::CaptureStdout();
        EXPECT_EQ(sound_.play_reminder_sound(), c.result);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(media_.calls_, c.calls);
        EXPECT_EQ(out.find("未找到可用的提醒音乐") != std::string::npos, c.says_none_found) << out;
        EXPECT_EQ(sound_.last_ring_was_beep(), c.result && c.calls.size() == 1);
    }
}

TEST_F(SoundPlayerTest, BrokenAttentionSoundFallsThroughToTheFile)
{
    ReminderSoundPlayer throwing(
        config_, media_, []() -> bool { throw std::runtime_error("no bell"); }, program_dir_.path());
    const QString wav = make_file(QDir(program_dir_.path()).filePath(QStringLiteral("reminder.wav")));
    EXPECT_TRUE(throwing.play_reminder_sound());
    EXPECT_EQ(media_.calls_, (QStringList{"stop", "setSource " + wav, "play"}));
}

TEST_F(SoundPlayerTest, SetReminderMusic)
{
    EXPECT_FALSE(sound_.set_reminder_music(QString()));
    EXPECT_FALSE(sound_.set_reminder_music(data_.file("missing.mp3")));
    EXPECT_EQ(config_.get("reminder_music_file"), Json(""));
    EXPECT_TRUE(media_.calls_.isEmpty());

    const QString music = make_file(data_.file("song.mp3"));
    EXPECT_TRUE(sound_.set_reminder_music(music));
    EXPECT_EQ(media_.calls_, QStringList{"setSource " + music}); // set, not played
    EXPECT_EQ(load_json(config_file())["reminder_music_file"], Json(music.toStdString()));
}

// Stands in for the media player: records what runs, and on which thread.
class RecordingPlayer : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingPlayer)
public:
    RecordingPlayer() = default;
    QStringList calls_;
    QList<QThread*> threads_;
    QMutex lock_;
    Q_INVOKABLE void setSource(const QUrl& url) { record("setSource " + url.toLocalFile()); }
    Q_INVOKABLE void play() { record("play"); }
    Q_INVOKABLE void stop() { record("stop"); }

private:
    void record(const QString& what)
    {
        QMutexLocker guard(&lock_);
        calls_ << what;
        threads_ << QThread::currentThread();
    }
};

TEST_F(SoundPlayerTest, QueuedPortRunsStopSetSourcePlayOnTheMediaThread)
{
    auto* thread = new GuardedThread;
    start_thread(thread);
    auto* player = new RecordingPlayer;
    player->moveToThread(thread);
    QueuedPlayerPort port([player] { return player; }, [thread] { return thread; });
    ReminderSoundPlayer real(
        config_, port, [] { return true; }, program_dir_.path());
    const QString music = make_file(data_.file("song.mp3"));
    config_.put("reminder_music_file", music.toStdString());

    EXPECT_TRUE(real.play_reminder_sound());
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QMutexLocker guard(&player->lock_);
        if (player->calls_.size() >= 3 || waited.hasExpired(5000))
            break;
        guard.unlock();
        QThread::msleep(5);
    }
    {
        QMutexLocker guard(&player->lock_);
        EXPECT_EQ(player->calls_, (QStringList{"stop", "setSource " + music, "play"}));
        for (QThread* t : player->threads_)
            EXPECT_EQ(t, thread);
    }
    QMetaObject::invokeMethod(
        player, [player] { delete player; }, Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();

    // With the thread ended every call is dropped, and the ring still reports
    // the file branch as started.
    QueuedPlayerPort after([] { return nullptr; }, [thread] { return thread; });
    ReminderSoundPlayer late(
        config_, after, [] { return true; }, program_dir_.path());
    EXPECT_TRUE(late.play_reminder_sound());
    QCoreApplication::processEvents();
    _release_live_thread(thread);
    delete thread;
}

TEST_F(SoundPlayerTest, QueuedPortKeepsCallsWhileThePlayerIsBeingSetUp)
{
    auto* thread = new GuardedThread;
    RecordingPlayer* player = nullptr;
    bool starting = true;
    QueuedPlayerPort port([&player]() -> QObject* { return player; }, [thread] { return thread; },
                          [&starting] { return starting; });
    ReminderSoundPlayer early(
        config_, port, [] { return true; }, program_dir_.path());
    const QString music = make_file(data_.file("song.mp3"));
    config_.put("reminder_music_file", music.toStdString());
    EXPECT_TRUE(early.play_reminder_sound()); // before the player exists
    early.stop_reminder_sound();              // in line behind the ring

    start_thread(thread);
    player = new RecordingPlayer;
    player->moveToThread(thread);
    starting = false;
    port.deliver_pending();
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QMutexLocker guard(&player->lock_);
        if (player->calls_.size() >= 3 || waited.hasExpired(30000))
            break;
        guard.unlock();
        QThread::msleep(5);
    }
    {
        // The ring's own stop came before any player and stopped nothing.
        QMutexLocker guard(&player->lock_);
        EXPECT_EQ(player->calls_, (QStringList{"setSource " + music, "play", "stop"}));
    }
    // Delivered once: a second delivery posts nothing more.
    port.deliver_pending();
    QMetaObject::invokeMethod(
        player,
        [player] {
            EXPECT_EQ(player->calls_.size(), 3);
            delete player;
        },
        Qt::BlockingQueuedConnection);
    thread->quit();
    thread->wait();
    _release_live_thread(thread);
    delete thread;
}

// Stopping a sound that never started brings no player up and keeps
// nothing for one made later; a ring does bring it up.
TEST_F(SoundPlayerTest, AStopBeforeThePlayerExistsStartsNothing)
{
    int starts = 0;
    QueuedPlayerPort port([]() -> QObject* { return nullptr; }, []() -> QThread* { return nullptr; },
                          [] { return true; }, [&starts] { ++starts; });
    ReminderSoundPlayer sound(
        config_, port, [] { return false; }, program_dir_.path());
    sound.stop_reminder_sound();
    EXPECT_EQ(starts, 0);

    config_.put("reminder_music_file", make_file(data_.file("song.mp3")).toStdString());
    EXPECT_TRUE(sound.play_reminder_sound());
    EXPECT_GT(starts, 0);
}

} // namespace

#include "reminder_sound_player_test.moc"
