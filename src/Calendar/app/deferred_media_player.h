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
// A local file reaches the back end as a device opened by the bytes the disk
// holds (media_source_file.h), so every name plays. A source that cannot be
// played - the file cannot be opened, or the back end cannot read it - is
// reported by playbackFailed() at the play that meets it, or when the back
// end finds it while playing; the back end is not asked to play it.
//
// A play while the system has no audio output is dropped and reported by
// audioOutputMissing(): the ffmpeg back end's render thread would write to a
// device that does not exist and take the program down. Before each play the
// program's own back end moves its output to the system's default output
// when the device it was made with has gone. A back end that says it plays
// while its position stands still is woken (stalled_playback_watch.h).
//
// Lives on the media thread; calls arrive queued. The slots carry
// QMediaPlayer's own names, so a caller can address either by name.
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class QFile;

namespace brindle {

class StalledPlaybackWatch;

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
    // `source` cannot be played: `reason` says why in Chinese, `detail` is
    // the back end's own text (empty when the file could not be opened).
    void playbackFailed(const QUrl& source, const QString& reason, const QString& detail);
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void playingChanged(bool playing);

private slots:
    void backend_state_changed();
    void backend_error();
    void backend_status_changed();

private:
    void load_backend();
    // Hands source_ to the back end: a local file as a device.
    void hand_source();
    // The current source cannot be played; told now when a play asked for it.
    void source_failed(const QString& reason, const QString& detail);

    BackendMaker make_backend_;
    OutputCheck has_audio_output_;
    std::function<void(QObject* backend)> before_play_;
    QObject* backend_ = nullptr;
    int playing_state_ = -1;                      // the back end's PlayingState
    StalledPlaybackWatch* stall_watch_ = nullptr; // wakes backend_; a child
    QUrl source_;
    qint64 position_ms_ = 0;
    QFile* device_ = nullptr; // the open file of source_, a child
    QString failure_;         // why source_ cannot play; empty while it may
    QString failure_detail_;
    bool play_asked_ = false; // a play of source_ went to the back end
    quint64 source_serial_ = 0;
};

} // namespace brindle
