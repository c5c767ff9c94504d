#pragma once
// What the players on the media thread tell the GUI about the sound: that a
// sound ended, that a play found no audio output, and that the reminder's
// file cannot be played. The first missing output of a run is written to the
// log once; every one is announced, so the control that asked for the sound
// can say why nothing plays. GUI thread; the players' signals reach it queued.
#include <QObject>

namespace brindle {

class ReminderSoundWatch final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReminderSoundWatch)
public:
    using QObject::QObject;

    static QString missing_output_text();

public slots:
    void playing_changed(bool playing);
    void output_missing();
    // The reminder player found `file` unplayable for `reason`.
    void playback_failed(const QString& file, const QString& reason);

signals:
    void sound_ended();
    void no_audio_output();
    // `text`: the file's name and why it cannot play, in Chinese.
    void sound_failed(const QString& text);

private:
    bool playing_ = false;
    bool missing_logged_ = false;
};

} // namespace brindle
