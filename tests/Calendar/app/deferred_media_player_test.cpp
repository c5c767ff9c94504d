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
    DeferredMediaPlayer player(counter.maker());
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
    DeferredMediaPlayer player(counter.maker());
    player.setSource(kFirst);
    player.setSource(QUrl());
    player.play();
    ASSERT_NE(player.backend(), nullptr);
    EXPECT_TRUE(player.backend()->source().isEmpty());
}

} // namespace
} // namespace brindle
