#include "Calendar/reminders/reminder_sound_player.h"

#include "Calendar/core/config.h"
#include "Calendar/core/console_diagnostic.h"
#include "Calendar/reminders/reminder_media_port.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QUrl>

namespace brindle {

namespace {

QString error_text(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

} // namespace

ReminderSoundPlayer::ReminderSoundPlayer(Config& config, ReminderMediaPort& media, BeepFunction beep,
                                         QString program_dir)
    : config_(config), media_(media), beep_(std::move(beep)),
      program_dir_(program_dir.isEmpty() ? QCoreApplication::applicationDirPath() : std::move(program_dir))
{
}

bool ReminderSoundPlayer::play_reminder_sound(const QString& /*sound_type*/)
{
    last_ring_was_beep_ = false;
    try {
        stop_reminder_sound();
        const Json music = config_.get("reminder_music_file", "");
        const QString music_file = music.is_string() ? QString::fromStdString(music.get<std::string>()) : QString();
        if (!music_file.isEmpty() && QFileInfo::exists(music_file)) {
            media_._media_set_source(QUrl::fromLocalFile(music_file));
            media_._media_play();
            return true;
        }
        bool beeped = false;
        try {
            beeped = beep_ && beep_();
        } catch (const std::exception&) {
            beeped = false; // an unusable attention sound falls through to the file
        }
        if (beeped) {
            last_ring_was_beep_ = true;
            return true;
        }
        const QString wav = program_dir_ + QStringLiteral("/reminder.wav");
        if (QFileInfo::exists(wav)) {
            media_._media_set_source(QUrl::fromLocalFile(wav));
            media_._media_play();
            return true;
        }
        print_diagnostic_line(QStringLiteral("未找到可用的提醒音乐"));
        return false;
    } catch (const std::exception& e) {
        print_diagnostic_line(QStringLiteral("播放提醒音乐失败: ") + error_text(e));
        return false;
    }
}

void ReminderSoundPlayer::stop_reminder_sound()
{
    try {
        media_._media_stop();
    } catch (const std::exception& e) {
        print_diagnostic_line(QStringLiteral("停止提醒音乐失败: ") + error_text(e));
    }
}

bool ReminderSoundPlayer::set_reminder_music(const QString& music_file)
{
    if (music_file.isEmpty() || !QFileInfo::exists(music_file))
        return false;
    media_._media_set_source(QUrl::fromLocalFile(music_file));
    config_.set("reminder_music_file", music_file.toStdString());
    return true;
}

} // namespace brindle
