#include "Calendar/app/deferred_media_player.h"

#include "Calendar/media_backend/media_backend.h"
#include "platform/lazy_library.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaProperty>

#include <string>

namespace brindle {

namespace {

// The back end library, opened at the first play from beside the program, or
// where the build put it for a program run from the build tree.
class MediaBackendLibrary {
public:
    static MediaBackendLibrary& instance()
    {
        static MediaBackendLibrary library;
        return library;
    }

    // nullptr when the library or its player maker is missing.
    QObject* make_player(QObject* owner) const { return make_player_ ? make_player_(owner) : nullptr; }
    bool has_audio_output() const { return make_player_ && has_audio_output_ && has_audio_output_(); }
    void follow_default_output(QObject* backend) const
    {
        if (follow_default_output_)
            follow_default_output_(backend);
    }

private:
    MediaBackendLibrary() : path_(library_path()), library_(path_.c_str())
    {
        library_.bind("brindle_media_make_player", &make_player_);
        library_.bind("brindle_media_has_audio_output", &has_audio_output_);
        library_.bind("brindle_media_follow_default_output", &follow_default_output_);
    }

    static std::string library_path()
    {
        const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/libbrindle_media_backend.so");
        return QFileInfo::exists(beside) ? beside.toStdString() : std::string(BRINDLE_MEDIA_BACKEND_BUILT);
    }

    std::string path_;
    LazyLibrary library_;
    decltype(&brindle_media_make_player) make_player_ = nullptr;
    decltype(&brindle_media_has_audio_output) has_audio_output_ = nullptr;
    decltype(&brindle_media_follow_default_output) follow_default_output_ = nullptr;
};

QObject* make_player_from_library(QObject* owner)
{
    return MediaBackendLibrary::instance().make_player(owner);
}

bool system_has_audio_output()
{
    return MediaBackendLibrary::instance().has_audio_output();
}

void follow_default_output(QObject* backend)
{
    MediaBackendLibrary::instance().follow_default_output(backend);
}

} // namespace

DeferredMediaPlayer::DeferredMediaPlayer(BackendMaker make_backend, OutputCheck has_audio_output, QObject* parent)
    : QObject(parent), make_backend_(make_backend ? std::move(make_backend) : BackendMaker(make_player_from_library)),
      has_audio_output_(has_audio_output ? std::move(has_audio_output) : OutputCheck(system_has_audio_output))
{
    // Only the library's own player has an output the library can move.
    const auto* maker = make_backend_.target<QObject* (*)(QObject*)>();
    if (maker && *maker == make_player_from_library)
        before_play_ = follow_default_output;
}

DeferredMediaPlayer::~DeferredMediaPlayer() = default;

void DeferredMediaPlayer::setSource(const QUrl& url)
{
    if (backend_) {
        QMetaObject::invokeMethod(backend_, "setSource", Qt::DirectConnection, Q_ARG(QUrl, url));
        return;
    }
    // A new source starts at its beginning, as the player's would.
    source_ = url;
    position_ms_ = 0;
}

void DeferredMediaPlayer::setPosition(qint64 ms)
{
    if (backend_)
        QMetaObject::invokeMethod(backend_, "setPosition", Qt::DirectConnection, Q_ARG(qint64, ms));
    else
        position_ms_ = ms;
}

void DeferredMediaPlayer::play()
{
    if (!has_audio_output_()) {
        emit audioOutputMissing();
        return;
    }
    if (!backend_)
        load_backend();
    if (!backend_)
        return;
    if (before_play_)
        before_play_(backend_);
    QMetaObject::invokeMethod(backend_, "play", Qt::DirectConnection);
}

void DeferredMediaPlayer::stop()
{
    // Nothing has played before the back end exists; stop rewinds, as the
    // player's does.
    if (backend_)
        QMetaObject::invokeMethod(backend_, "stop", Qt::DirectConnection);
    else
        position_ms_ = 0;
}

void DeferredMediaPlayer::backend_state_changed()
{
    emit playingChanged(backend_ && backend_->property("playbackState").toInt() == playing_state_);
}

void DeferredMediaPlayer::load_backend()
{
    backend_ = make_backend_(this);
    if (!backend_)
        return;
    // The player's class is known here by its names only: it lives in the
    // back end library.
    connect(backend_, SIGNAL(positionChanged(qint64)), this, SIGNAL(positionChanged(qint64)));
    connect(backend_, SIGNAL(durationChanged(qint64)), this, SIGNAL(durationChanged(qint64)));
    const QMetaObject* player_class = backend_->metaObject();
    const QMetaProperty state = player_class->property(player_class->indexOfProperty("playbackState"));
    playing_state_ = state.enumerator().keyToValue("PlayingState");
    connect(backend_, state.notifySignal(), this,
            metaObject()->method(metaObject()->indexOfSlot("backend_state_changed()")));
    // The same calls, in the same order, the player would have had.
    if (!source_.isEmpty())
        setSource(source_);
    if (position_ms_ > 0)
        setPosition(position_ms_);
}

} // namespace brindle

#include "moc_deferred_media_player.cpp"
