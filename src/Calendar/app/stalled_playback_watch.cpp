#include "Calendar/app/stalled_playback_watch.h"

#include <QVariant>

namespace brindle {

namespace {

// Long enough that a play the output has not started yet (a loaded machine
// opens its stream late) is rarely taken for a stalled one; a seek then
// does no harm, it starts the sound where it stands.
constexpr int kCheckEveryMs = 1000;
// A sound that plays moves on by about the time that passed. A stalled one
// creeps: between the output's reports the back end's clock adds the
// milliseconds passed as microseconds.
constexpr qint64 kLeastMoveMs = kCheckEveryMs / 2;

} // namespace

StalledPlaybackWatch::StalledPlaybackWatch(QObject* backend, QObject* parent) : QObject(parent), backend_(backend)
{
    timer_.setInterval(kCheckEveryMs);
    connect(&timer_, &QTimer::timeout, this, &StalledPlaybackWatch::check);
}

void StalledPlaybackWatch::set_playing(bool playing)
{
    if (!playing) {
        timer_.stop();
        return;
    }
    if (timer_.isActive())
        return;
    last_position_ = position();
    timer_.start();
}

void StalledPlaybackWatch::check()
{
    const qint64 now = position();
    if (now - last_position_ < kLeastMoveMs)
        QMetaObject::invokeMethod(backend_, "setPosition", Qt::DirectConnection, Q_ARG(qint64, now));
    last_position_ = now;
}

qint64 StalledPlaybackWatch::position() const
{
    return backend_->property("position").toLongLong();
}

} // namespace brindle

#include "moc_stalled_playback_watch.cpp"
