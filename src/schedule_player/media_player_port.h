#pragma once
// One built-in media player as the timetable drives it: a QObject that lives
// on the media thread, so calls reach it queued from the GUI thread and keep
// their order. The program wraps a QMediaPlayer; tests use a recording fake.
#include <QObject>
#include <QString>
#include <QUrl>

namespace brindle::schedule_player {

class MediaPlayerPort : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MediaPlayerPort)
public:
    using QObject::QObject;
    ~MediaPlayerPort() override = default;

public slots:
    virtual void stop() = 0;
    virtual void set_source(const QUrl& url) = 0;
    virtual void set_position(qint64 ms) = 0;
    virtual void play() = 0;

signals:
    void position_changed(qint64 ms);
    void duration_changed(qint64 ms);
    // A play of `url` found it unplayable; `reason` says why, in Chinese.
    void failed(const QUrl& url, const QString& reason);
};

} // namespace brindle::schedule_player
