#include "Calendar/reminders/reminder_sound_watch.h"

#include "Calendar/core/console_diagnostic.h"
#include "Calendar/core/crash_log.h"

#include <QFileInfo>

namespace brindle {

QString ReminderSoundWatch::missing_output_text()
{
    return QStringLiteral("没有可用的音频输出设备，声音无法播放");
}

void ReminderSoundWatch::playing_changed(bool playing)
{
    const bool ended = playing_ && !playing;
    playing_ = playing;
    if (ended)
        emit sound_ended();
}

void ReminderSoundWatch::output_missing()
{
    if (!missing_logged_) {
        missing_logged_ = true;
        print_diagnostic_line(missing_output_text());
        _log_note(missing_output_text());
    }
    emit no_audio_output();
}

void ReminderSoundWatch::playback_failed(const QString& file, const QString& reason)
{
    emit sound_failed(QFileInfo(file).fileName() + QStringLiteral("：") + reason);
}

} // namespace brindle

#include "moc_reminder_sound_watch.cpp"
