#pragma once
// The player programs the desktop would use for audio and video files, as the
// starting text of the timetable's player field. Read afresh on each call
// from the XDG default applications; empty text (the built-in player) when
// nothing usable is found. Never fails.
#include <QString>
#include <QStringList>

namespace brindle::schedule_mode {

QString default_audio_player(); // .mp3, .wav, .m4a, .flac
QString default_video_player(); // .mp4, .mkv, .avi, .mov

// The program of the first extension whose default application resolves to an
// existing executable file; later extensions are not read.
QString default_player_for(const QStringList& exts);

// Desktop ids that open files of `ext`: the user's choices first, then the
// system's registrations, so an uninstalled choice is passed over.
QStringList _progid_for_ext(const QString& ext);

// The executable at the start of an open command: the text between leading
// double quotes, else the text before the first of " %1", " %l", " /dde",
// " -" (in that order of preference, any case), else the whole command.
QString _exe_from_command(const QString& cmd);

} // namespace brindle::schedule_mode
