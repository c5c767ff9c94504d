#include "Calendar/app/deferred_media_player.h"

#include <QMediaPlayer>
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
    EXPECT_EQ(player.backend()->source(), kSecond);
    EXPECT_EQ(player.backend()->parent(), &player);

    // Loaded once; later calls go straight to it.
    player.setSource(kFirst);
    player.play();
    player.stop();
    EXPECT_EQ(counter.made, 1);
    EXPECT_EQ(player.backend()->source(), kFirst);
}

TEST(DeferredMediaPlayer, AClearedSourceReachesTheBackEndAsNoSource)
{
    CountingMaker counter;
    DeferredMediaPlayer player(counter.maker(), counter.output_check());
    player.setSource(kFirst);
    player.setSource(QUrl());
    player.play();
    ASSERT_NE(player.backend(), nullptr);
    EXPECT_TRUE(player.backend()->source().isEmpty());
}

TEST(DeferredMediaPlayer, WithoutAnAudioOutputAPlayLoadsAndPlaysNothing)
{
    CountingMaker counter;
    counter.has_output = false;
    DeferredMediaPlayer player(counter.maker(), counter.output_check());
    player.setSource(kFirst);
    player.play();
    EXPECT_EQ(counter.made, 0);
    EXPECT_EQ(player.backend(), nullptr);

    // An output that appears later (a headset plugged in) is used at the next play.
    counter.has_output = true;
    player.play();
    ASSERT_EQ(counter.made, 1);
    EXPECT_EQ(player.backend()->source(), kFirst);
}

} // namespace
} // namespace brindle
