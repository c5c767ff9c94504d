#include "Calendar/app/qt_media_player_port.h"

#include "Calendar/app/deferred_media_player.h"

namespace brindle {

QtMediaPlayerPort::QtMediaPlayerPort(DeferredMediaPlayer* player) : MediaPlayerPort(player), player_(player)
{
    connect(player_, &DeferredMediaPlayer::positionChanged, this, &MediaPlayerPort::position_changed);
    connect(player_, &DeferredMediaPlayer::durationChanged, this, &MediaPlayerPort::duration_changed);
    connect(player_, &DeferredMediaPlayer::playbackFailed, this,
            [this](const QUrl& url, const QString& reason) { emit failed(url, reason); });
}

void QtMediaPlayerPort::stop()
{
    player_->stop();
}

void QtMediaPlayerPort::set_source(const QUrl& url)
{
    player_->setSource(url);
}

void QtMediaPlayerPort::set_position(qint64 ms)
{
    player_->setPosition(ms);
}

void QtMediaPlayerPort::play()
{
    player_->play();
}

} // namespace brindle

#include "moc_qt_media_player_port.cpp"
