#include "Calendar/app/deferred_media_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QMediaDevices>
#include <QMediaPlayer>

namespace brindle {

namespace {

QMediaPlayer* make_player_with_audio_output(QObject* owner)
{
    auto* player = new QMediaPlayer(owner);
    player->setAudioOutput(new QAudioOutput(owner));
    return player;
}

bool system_has_audio_output()
{
    return !QMediaDevices::audioOutputs().isEmpty();
}

} // namespace

DeferredMediaPlayer::DeferredMediaPlayer(BackendMaker make_backend, OutputCheck has_audio_output, QObject* parent)
    : QObject(parent)
    , make_backend_(make_backend ? std::move(make_backend) : BackendMaker(make_player_with_audio_output))
    , has_audio_output_(has_audio_output ? std::move(has_audio_output) : OutputCheck(system_has_audio_output))
{
}

DeferredMediaPlayer::~DeferredMediaPlayer() = default;

void DeferredMediaPlayer::setSource(const QUrl& url)
{
    if (backend_) {
        backend_->setSource(url);
        return;
    }
    // A new source starts at its beginning, as the player's would.
    source_ = url;
    position_ms_ = 0;
}

void DeferredMediaPlayer::setPosition(qint64 ms)
{
    if (backend_)
        backend_->setPosition(ms);
    else
        position_ms_ = ms;
}

void DeferredMediaPlayer::play()
{
    if (!has_audio_output_())
        return;
    if (!backend_)
        load_backend();
    backend_->play();
}

void DeferredMediaPlayer::stop()
{
    // Nothing has played before the back end exists; stop rewinds, as the
    // player's does.
    if (backend_)
        backend_->stop();
    else
        position_ms_ = 0;
}

void DeferredMediaPlayer::load_backend()
{
    backend_ = make_backend_(this);
    connect(backend_, &QMediaPlayer::positionChanged, this, &DeferredMediaPlayer::positionChanged);
    connect(backend_, &QMediaPlayer::durationChanged, this, &DeferredMediaPlayer::durationChanged);
    connect(backend_, &QMediaPlayer::playbackStateChanged, this,
            [this](QMediaPlayer::PlaybackState state) { emit playingChanged(state == QMediaPlayer::PlayingState); });
    // The same calls, in the same order, the player would have had.
    if (!source_.isEmpty())
        backend_->setSource(source_);
    if (position_ms_ > 0)
        backend_->setPosition(position_ms_);
}

} // namespace brindle

#include "moc_deferred_media_player.cpp"
