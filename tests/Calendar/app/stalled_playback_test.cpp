// A back end that says it plays while its position stands still has lost
// its file reader's wake-up (stalled_playback_watch.h): the player sends it
// to where it stands, which wakes the reader. One that plays on, or stands
// still stopped, is not touched.
#include "Calendar/app/deferred_media_player.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include <vector>

namespace brindle {
namespace {

// Answers to the names the player uses; its position moves only when the test moves it.
class StandingBackend final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StandingBackend)
    Q_PROPERTY(State playbackState READ playbackState NOTIFY playbackStateChanged)
    Q_PROPERTY(qint64 position READ position NOTIFY positionChanged)
public:
    enum State { StoppedState, PlayingState, PausedState };
    Q_ENUM(State)

    explicit StandingBackend(QObject* parent) : QObject(parent) { }

    State playbackState() const { return state_; }
    qint64 position() const { return position_; }
    void move_to(qint64 ms)
    {
        position_ = ms;
        emit positionChanged(ms);
    }
    const std::vector<qint64>& seeks() const { return seeks_; }

public slots:
    void setSource(const QUrl&) { }
    void setSourceDevice(QIODevice*, const QUrl&) { }
    void play() { set_state(PlayingState); }
    void stop() { set_state(StoppedState); }
    void setPosition(qint64 ms) { seeks_.push_back(ms); }

signals:
    void playbackStateChanged(State state);
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);

private:
    void set_state(State state)
    {
        state_ = state;
        emit playbackStateChanged(state);
    }

    State state_ = StoppedState;
    qint64 position_ = 0;
    std::vector<qint64> seeks_;
};

TEST(StalledPlayback, APlayWhosePositionStandsStillIsSentWhereItStands)
{
    StandingBackend* backend = nullptr;
    DeferredMediaPlayer player([&backend](QObject* owner) { return backend = new StandingBackend(owner); },
                               [] { return true; });
    player.setSource(QUrl(QStringLiteral("https://example.invalid/ring.wav")));
    player.play();
    ASSERT_NE(backend, nullptr);
    // Stalled, the back end's clock still creeps on a little.
    backend->move_to(700);
    for (int step = 0; step < 50 && backend->seeks().empty(); ++step) {
        QTest::qWait(100);
        backend->move_to(backend->position() + 1);
    }
    ASSERT_FALSE(backend->seeks().empty());
    EXPECT_GT(backend->seeks().front(), 700);
    EXPECT_LE(backend->seeks().front(), backend->position());

    // Playing on, its position follows the clock (however late a loaded
    // machine runs this thread), and it is left alone.
    const size_t seeks = backend->seeks().size();
    const qint64 from = backend->position();
    QElapsedTimer playing;
    playing.start();
    while (playing.elapsed() < 2500) {
        backend->move_to(from + playing.elapsed());
        QTest::qWait(50);
    }
    EXPECT_EQ(backend->seeks().size(), seeks);

    // Stopped, its position stands still as it should.
    player.stop();
    QTest::qWait(1500);
    EXPECT_EQ(backend->seeks().size(), seeks);
}

} // namespace
} // namespace brindle

#include "stalled_playback_test.moc"
