#include "Calendar/app/deferred_media_player.h"

#include "Calendar/app/media_source_file.h"
#include "Calendar/app/stalled_playback_watch.h"
#include "Calendar/media_backend/media_backend.h"
#include "platform/lazy_library.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QIODevice>
#include <QMetaEnum>
#include <QMetaProperty>

#include <string>
#include <utility>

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

// The name of the back end's enum value of `property` ("NoError", "InvalidMedia", ...).
QByteArray enum_key(const QObject* backend, const char* property)
{
    const QMetaObject* type = backend->metaObject();
    const QMetaProperty p = type->property(type->indexOfProperty(property));
    return p.isEnumType() ? QByteArray(p.enumerator().valueToKey(p.read(backend).toInt())) : QByteArray();
}

// The back end's error in words. Its file is one this player opened, so a
// resource error means content it cannot read.
QString backend_error_reason(const QByteArray& key)
{
    if (key == "ResourceError")
        return QStringLiteral("无法解码，文件已损坏或格式不受支持");
    if (key == "FormatError")
        return QStringLiteral("格式不受支持或文件已损坏");
    if (key == "AccessDeniedError")
        return QStringLiteral("没有权限");
    if (key == "NetworkError")
        return QStringLiteral("网络错误");
    return QStringLiteral("播放器出错");
}

void connect_by_name(QObject* backend, const char* signal, QObject* receiver, const char* slot)
{
    const QMetaObject* from = backend->metaObject();
    const QMetaObject* to = receiver->metaObject();
    const int s = from->indexOfSignal(signal);
    if (s >= 0)
        QObject::connect(backend, from->method(s), receiver, to->method(to->indexOfSlot(slot)));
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

DeferredMediaPlayer::~DeferredMediaPlayer()
{
    // The back end reads the device until it is gone.
    delete std::exchange(backend_, nullptr);
}

void DeferredMediaPlayer::setSource(const QUrl& url)
{
    source_ = url;
    ++source_serial_;
    failure_.clear();
    failure_detail_.clear();
    play_asked_ = false;
    if (backend_) {
        hand_source();
        return;
    }
    // A new source starts at its beginning, as the player's would.
    position_ms_ = 0;
}

void DeferredMediaPlayer::hand_source()
{
    QFile* previous = std::exchange(device_, nullptr);
    if (!source_.isLocalFile()) {
        QMetaObject::invokeMethod(backend_, "setSource", Qt::DirectConnection, Q_ARG(QUrl, source_));
    } else if (MediaSourceFile opened = open_media_source_file(source_); opened.file) {
        device_ = opened.file.release();
        device_->setParent(this);
        QMetaObject::invokeMethod(backend_, "setSourceDevice", Qt::DirectConnection, Q_ARG(QIODevice*, device_),
                                  Q_ARG(QUrl, source_));
    } else {
        // Whatever played before stops, as with any new source.
        QMetaObject::invokeMethod(backend_, "setSource", Qt::DirectConnection, Q_ARG(QUrl, QUrl()));
        source_failed(opened.failure, QString());
    }
    // Only now has the back end let go of the previous file.
    if (previous)
        previous->deleteLater();
}

void DeferredMediaPlayer::source_failed(const QString& reason, const QString& detail)
{
    if (!failure_.isEmpty())
        return; // told once per source
    failure_ = reason;
    failure_detail_ = detail;
    if (!play_asked_)
        return; // the play that asks for it tells it
    play_asked_ = false;
    emit playbackFailed(source_, failure_, failure_detail_);
    // The back end stays "playing" after an error: stopped, it says the sound is over.
    QMetaObject::invokeMethod(
        this,
        [this, serial = source_serial_] {
            if (backend_ && serial == source_serial_)
                QMetaObject::invokeMethod(backend_, "stop", Qt::DirectConnection);
        },
        Qt::QueuedConnection);
}

void DeferredMediaPlayer::backend_error()
{
    if (!backend_)
        return;
    const QByteArray key = enum_key(backend_, "error");
    if (key.isEmpty() || key == "NoError")
        return;
    source_failed(backend_error_reason(key), backend_->property("errorString").toString());
}

void DeferredMediaPlayer::backend_status_changed()
{
    if (backend_ && enum_key(backend_, "mediaStatus") == "InvalidMedia")
        source_failed(backend_error_reason("ResourceError"), QString());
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
    if (!failure_.isEmpty()) {
        emit playbackFailed(source_, failure_, failure_detail_);
        return;
    }
    play_asked_ = true;
    if (before_play_)
        before_play_(backend_);
    QMetaObject::invokeMethod(backend_, "play", Qt::DirectConnection);
}

void DeferredMediaPlayer::stop()
{
    // Nothing has played before the back end exists; stop rewinds, as the
    // player's does.
    play_asked_ = false;
    if (backend_)
        QMetaObject::invokeMethod(backend_, "stop", Qt::DirectConnection);
    else
        position_ms_ = 0;
}

void DeferredMediaPlayer::backend_state_changed()
{
    const bool playing = backend_ && backend_->property("playbackState").toInt() == playing_state_;
    if (stall_watch_)
        stall_watch_->set_playing(playing);
    emit playingChanged(playing);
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
    stall_watch_ = new StalledPlaybackWatch(backend_, this);
    connect(backend_, state.notifySignal(), this,
            metaObject()->method(metaObject()->indexOfSlot("backend_state_changed()")));
    connect_by_name(backend_, "errorOccurred(QMediaPlayer::Error,QString)", this, "backend_error()");
    connect_by_name(backend_, "mediaStatusChanged(QMediaPlayer::MediaStatus)", this, "backend_status_changed()");
    // The same calls, in the same order, the player would have had.
    if (!source_.isEmpty())
        hand_source();
    if (position_ms_ > 0)
        setPosition(position_ms_);
}

} // namespace brindle

#include "moc_deferred_media_player.cpp"
