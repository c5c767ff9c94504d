#pragma once
// Wakes a media back end whose playing has silently stopped. Qt 6.4's ffmpeg
// back end wakes its file reader thread without holding the lock the reader
// checks its work under: a play, or a call for more data, that comes
// just as the reader goes to sleep is lost, and the reader sleeps for good.
// The player then says it plays while nothing reaches the output, and its
// position, which follows what the output has played, all but stands still.
//
// While the back end plays, its position is looked at every second; when it
// has moved on by less than half of that, the back end is sent to where it
// stands. A seek takes the reader's lock before it wakes it, so that wake-up
// cannot be lost. A back end that plays on is left alone.
#include <QObject>
#include <QTimer>

namespace brindle {

class StalledPlaybackWatch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StalledPlaybackWatch)
public:
    // `backend` is a QMediaPlayer, known by its property and slot names.
    explicit StalledPlaybackWatch(QObject* backend, QObject* parent = nullptr);

    // Watches while the back end plays; a paused or stopped one stands still.
    void set_playing(bool playing);

private:
    void check();
    qint64 position() const;

    QObject* backend_;
    QTimer timer_;
    qint64 last_position_ = 0;
};

} // namespace brindle
