#pragma once
// The timetable's player port over a media player whose back end loads at
// its first play. Made as the player's child on the media thread, so it dies
// with it.
#include "schedule_player/media_player_port.h"

namespace brindle {

class DeferredMediaPlayer;

class QtMediaPlayerPort final : public schedule_player::MediaPlayerPort {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QtMediaPlayerPort)
public:
    explicit QtMediaPlayerPort(DeferredMediaPlayer* player);

    void stop() override;
    void set_source(const QUrl& url) override;
    void set_position(qint64 ms) override;
    void play() override;

private:
    DeferredMediaPlayer* player_;
};

} // namespace brindle
