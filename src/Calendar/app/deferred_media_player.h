#pragma once
// A media player whose back end is loaded at its first play. Loading a
// QMediaPlayer brings in Qt Multimedia, the multimedia plug-in, its codec
// libraries and the audio server's client (about 20 MB resident); most runs
// play nothing, so until then this keeps the source and position it is given
// and stops nothing. At the first play it opens the media back end library
// (Calendar/media_backend), makes the player and its audio output, hands
// them the kept source and position, and from then on forwards every call
// by name.
//
// A play while the system has no audio output is dropped and reported by
// audioOutputMissing(): the ffmpeg back end's render thread would write to a
// device that does not exist and take the program down. Before each play the
// program's own back end moves its output to the system's default output
// when the device it was made with has gone.
//
// Lives on the media thread; calls arrive queued. The slots carry
// QMediaPlayer's own names, so a caller can address either by name.
#include <QObject>
#include <QUrl>

#include <functional>

namespace brindle {

class DeferredMediaPlayer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeferredMediaPlayer)
public:
    // Makes the back end (a QMediaPlayer) as a child of the given owner; the
    // default makes one with its own QAudioOutput in the media back end library.
    using BackendMaker = std::function<QObject*(QObject* owner)>;
    // Asked at every play; the default asks the system for audio outputs
    // (none when the media back end library cannot be opened).
    using OutputCheck = std::function<bool()>;

    explicit DeferredMediaPlayer(BackendMaker make_backend = {}, OutputCheck has_audio_output = {},
                                 QObject* parent = nullptr);
    ~DeferredMediaPlayer() override;

    // The QMediaPlayer; null until the first play.
    QObject* backend() const { return backend_; }

public slots:
    void setSource(const QUrl& url);
    void setPosition(qint64 ms);
    void play();
    void stop();

signals:
    // A play was dropped: the system has no audio output.
    void audioOutputMissing();
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void playingChanged(bool playing);

private slots:
    void backend_state_changed();

private:
    void load_backend();

    BackendMaker make_backend_;
    OutputCheck has_audio_output_;
    std::function<void(QObject* backend)> before_play_;
    QObject* backend_ = nullptr;
    int playing_state_ = -1; // the back end's PlayingState
    QUrl source_;
    qint64 position_ms_ = 0;
};

} // namespace brindle
