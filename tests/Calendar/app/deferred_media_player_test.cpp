#include "Calendar/app/deferred_media_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

namespace brindle {
namespace {

// Counts the back ends made (the program's own ffmpeg one, as the program
// chooses it at start); they play no audio: the files do not exist.
struct CountingMaker {
    int made = 0;
    bool has_output = true;
    DeferredMediaPlayer::OutputCheck output_check()
    {
        return [this] { return has_output; };
    }
    DeferredMediaPlayer::BackendMaker maker()
    {
        if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
            qputenv("QT_MEDIA_BACKEND", "ffmpeg");
        return [this](QObject* owner) {
            ++made;
            return new QMediaPlayer(owner);
        };
    }
};

QMediaPlayer* player_of(const DeferredMediaPlayer& player)
{
    return qobject_cast<QMediaPlayer*>(player.backend());
}

const QUrl kFirst = QUrl::fromLocalFile("/nonexistent/brindle-first.wav");
const QUrl kSecond = QUrl::fromLocalFile("/nonexistent/brindle-second.wav");

TEST(DeferredMediaPlayer, OnlyAPlayLoadsTheBackEndAndItGetsTheKeptSource)
{
    CountingMaker counter;
    DeferredMediaPlayer player(counter.maker(), counter.output_check());
    player.setSource(kFirst);
    player.setPosition(1500);
    player.stop();
    player.setSource(QUrl());
    player.setSource(kSecond);
    EXPECT_EQ(counter.made, 0);
    EXPECT_EQ(player.backend(), nullptr);

    player.play();
    ASSERT_EQ(counter.made, 1);
    ASSERT_NE(player.backend(), nullptr);
    EXPECT_EQ(player_of(player)->source(), kSecond);
    EXPECT_EQ(player.backend()->parent(), &player);

    // Loaded once; later calls go straight to it.
    player.setSource(kFirst);
    player.play();
    player.stop();
    EXPECT_EQ(counter.made, 1);
    EXPECT_EQ(player_of(player)->source(), kFirst);
}

TEST(DeferredMediaPlayer, AClearedSourceReachesTheBackEndAsNoSource)
{
    CountingMaker counter;
    DeferredMediaPlayer player(counter.maker(), counter.output_check());
    player.setSource(kFirst);
    player.setSource(QUrl());
    player.play();
    ASSERT_NE(player.backend(), nullptr);
    EXPECT_TRUE(player_of(player)->source().isEmpty());
}

TEST(DeferredMediaPlayer, WithoutAnAudioOutputAPlayLoadsAndPlaysNothing)
{
    CountingMaker counter;
    counter.has_output = false;
    DeferredMediaPlayer player(counter.maker(), counter.output_check());
    QSignalSpy missing(&player, &DeferredMediaPlayer::audioOutputMissing);
    player.setSource(kFirst);
    player.play();
    EXPECT_EQ(counter.made, 0);
    EXPECT_EQ(player.backend(), nullptr);
    EXPECT_EQ(missing.size(), 1);

    // An output that appears later (a headset plugged in) is used at the next play.
    counter.has_output = true;
    player.play();
    EXPECT_EQ(missing.size(), 1);
    ASSERT_EQ(counter.made, 1);
    EXPECT_EQ(player_of(player)->source(), kFirst);
}

} // namespace
} // namespace brindle

namespace brindle {
namespace {

// The program's own back end comes from the media back end library: a
// QMediaPlayer with its audio output, fed through the calls by name, its
// position reported back through the player's own signal.
TEST(DeferredMediaPlayer, TheDefaultBackEndComesFromTheMediaLibrary)
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    DeferredMediaPlayer player({}, [] { return true; });
    player.setSource(kFirst);
    player.setPosition(700);
    player.play();
    QMediaPlayer* backend = player_of(player);
    ASSERT_NE(backend, nullptr);
    EXPECT_EQ(backend->parent(), &player);
    EXPECT_NE(backend->audioOutput(), nullptr);
    EXPECT_EQ(backend->source(), kFirst);
    player.stop();
    player.setSource(kSecond);
    EXPECT_EQ(backend->source(), kSecond);

    QSignalSpy positions(&player, &DeferredMediaPlayer::positionChanged);
    QSignalSpy playing(&player, &DeferredMediaPlayer::playingChanged);
    emit backend->positionChanged(1234);
    ASSERT_EQ(positions.size(), 1);
    EXPECT_EQ(positions[0][0].toLongLong(), 1234);
    emit backend->playbackStateChanged(QMediaPlayer::StoppedState);
    ASSERT_EQ(playing.size(), 1);
    EXPECT_FALSE(playing[0][0].toBool());
}

} // namespace
} // namespace brindle
