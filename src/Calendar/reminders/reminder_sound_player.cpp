#include "Calendar/reminders/reminder_sound_player.h"

#include "Calendar/core/config.h"
#include "Calendar/core/console_diagnostic.h"
#include "Calendar/reminders/reminder_media_port.h"
#include "platform/byte_paths.h"
#include "platform/fs_name_codec.h"

#include <QCoreApplication>
#include <QUrl>

#include <sys/stat.h>

namespace brindle {

namespace {

QString error_text(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

// QFileInfo::exists, by the disk's bytes: a stored name that is not UTF-8
// (spelled as fs_decode spells it) is found too.
bool exists(const QString& path)
{
    struct stat st { };
    return stat_path(path, &st);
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
        if (!music_file.isEmpty() && exists(music_file)) {
            media_._media_set_source(fs_local_file_url(music_file));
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
        if (exists(wav)) {
            media_._media_set_source(fs_local_file_url(wav));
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
    if (music_file.isEmpty() || !exists(music_file))
        return false;
    media_._media_set_source(fs_local_file_url(music_file));
    config_.set("reminder_music_file", music_file.toStdString());
    return true;
}

} // namespace brindle
