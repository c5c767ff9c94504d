#include "schedule_mode/default_players.h"

#include "platform/xdg_mime_apps.h"

#include <QFileInfo>

namespace brindle::schedule_mode {

QString default_audio_player()
{
    return default_player_for(
        {QStringLiteral(".mp3"), QStringLiteral(".wav"), QStringLiteral(".m4a"), QStringLiteral(".flac")});
}

QString default_video_player()
{
    return default_player_for(
        {QStringLiteral(".mp4"), QStringLiteral(".mkv"), QStringLiteral(".avi"), QStringLiteral(".mov")});
}

QString default_player_for(const QStringList& exts)
{
    for (const QString& ext : exts) {
        for (const QString& desktop_id : _progid_for_ext(ext)) {
            const QString command = XdgMimeApps::open_command(desktop_id);
            if (command.isEmpty())
                continue;
            const QString path = _exe_from_command(command);
            const QFileInfo info(path);
            if (!path.isEmpty() && info.isFile() && info.isExecutable())
                return path;
        }
    }
    return {};
}

QStringList _progid_for_ext(const QString& ext)
{
    const QStringList mime_types = XdgMimeApps::mime_types_for_extension(ext);
    if (mime_types.isEmpty())
        return {};
    QStringList ids = XdgMimeApps::user_defaults(mime_types);
    for (const QString& id : XdgMimeApps::system_defaults(mime_types)) {
        if (!ids.contains(id))
            ids << id;
    }
    return ids;
}

QString _exe_from_command(const QString& cmd)
{
    const QString command = cmd.trimmed();
    if (command.isEmpty())
        return {};
    if (command.startsWith(QLatin1Char('"'))) {
        const qsizetype close = command.indexOf(QLatin1Char('"'), 1);
        return close > 1 ? command.mid(1, close - 1) : QString();
    }
    // Searched without case on the command itself: lower-casing may change its length.
    for (const char* marker : {" %1", " %l", " /dde", " -"}) {
        const qsizetype at = command.indexOf(QLatin1String(marker), 0, Qt::CaseInsensitive);
        if (at >= 0)
            return command.left(at).trimmed();
    }
    return command;
}

} // namespace brindle::schedule_mode
