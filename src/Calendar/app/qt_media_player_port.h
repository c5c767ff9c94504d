#pragma once
// A QMediaPlayer as the timetable's player port. Made as the player's child
// before the player moves to the media thread, so it moves and dies with it.
#include "schedule_player/media_player_port.h"

class QMediaPlayer;

namespace brindle {

class QtMediaPlayerPort final : public schedule_player::MediaPlayerPort {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtMediaPlayerPort)
public:
    explicit QtMediaPlayerPort(QMediaPlayer* player);

    void stop() override;
    void set_source(const QUrl& url) override;
    void set_position(qint64 ms) override;
    void play() override;

private:
    QMediaPlayer* player_;
};

} // namespace brindle
