#pragma once
// A media player whose back end is loaded at its first play. Loading a
// QMediaPlayer brings in the multimedia plug-in, its codec libraries and the
// audio server's client (about 20 MB resident); most runs play nothing, so
// until then this keeps the source and position it is given and stops
// nothing. At the first play it makes the player and its audio output, hands
// them the kept source and position, and from then on forwards every call.
//
// A play while the system has no audio output is dropped: the ffmpeg back
// end's render thread would write to a device that does not exist and take
// the program down.
//
// Lives on the media thread; calls arrive queued. The slots carry
// QMediaPlayer's own names, so a caller can address either by name.
#include <QObject>
#include <QUrl>

#include <functional>

class QMediaPlayer;

namespace brindle {

class DeferredMediaPlayer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeferredMediaPlayer)
public:
    // Makes the back end as a child of the given owner; the default makes a
    // QMediaPlayer with its own QAudioOutput.
    using BackendMaker = std::function<QMediaPlayer*(QObject* owner)>;
    // Asked at every play; the default asks the system for audio outputs.
    using OutputCheck = std::function<bool()>;

    explicit DeferredMediaPlayer(BackendMaker make_backend = {}, OutputCheck has_audio_output = {},
                                 QObject* parent = nullptr);
    ~DeferredMediaPlayer() override;

    // Null until the first play.
    QMediaPlayer* backend() const { return backend_; }

public slots:
    void setSource(const QUrl& url);
    void setPosition(qint64 ms);
    void play();
    void stop();

signals:
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void playingChanged(bool playing);

private:
    void load_backend();

    BackendMaker make_backend_;
    OutputCheck has_audio_output_;
    QMediaPlayer* backend_ = nullptr;
    QUrl source_;
    qint64 position_ms_ = 0;
};

} // namespace brindle
