#pragma once
// The reminder sound: the user's music file when one is set, else the
// system's attention sound, and only when that cannot sound the reminder.wav
// beside the program. Played through the media port, never directly.
#include "Calendar/reminders/exclamation_beep.h"

#include <QString>

namespace brindle {

class Config;
class ReminderMediaPort;

class ReminderSoundPlayer {
public:
    ReminderSoundPlayer(Config& config, ReminderMediaPort& media, BeepFunction beep = exclamation_beep,
                        QString program_dir = QString());

    // "reminder", "task" and "countdown" all ring alike. True when a file was
    // started or the attention sound issued.
    bool play_reminder_sound(const QString& sound_type = QStringLiteral("reminder"));
    // Whether the last ring was the attention sound alone: it is over at
    // once, no player plays and nothing will report its end.
    bool last_ring_was_beep() const { return last_ring_was_beep_; }
    void stop_reminder_sound();
    // Stores an existing file as the reminder music and makes it the
    // player's source without playing it; false for an empty or missing path.
    // Throws when config.json cannot be written: the music holds for this run.
    bool set_reminder_music(const QString& music_file);

private:
    Config& config_;
    ReminderMediaPort& media_;
    BeepFunction beep_;
    QString program_dir_;
    bool last_ring_was_beep_ = false;
};

} // namespace brindle
