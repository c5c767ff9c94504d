#include "platform/xdg_mime_apps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <map>

namespace brindle {

namespace xdg_mime_apps_detail {

QString env_dir(const char* name, const QString& fallback)
{
    const QString value = qEnvironmentVariable(name);
    // The base-directory rules ignore relative paths.
    return value.isEmpty() || QDir::isRelativePath(value) ? fallback : value;
}

QStringList env_dirs(const char* name, const QStringList& fallback)
{
    QStringList dirs;
    for (const QString& dir : qEnvironmentVariable(name).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (!QDir::isRelativePath(dir))
            dirs << dir;
    }
    return dirs.isEmpty() ? fallback : dirs;
}

QString config_home()
{
    return env_dir("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"));
}

QString data_home()
{
    return env_dir("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"));
}

QStringList config_dirs()
{
    return env_dirs("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
}

QStringList application_dirs()
{
    QStringList dirs{data_home() + QStringLiteral("/applications")};
    for (const QString& dir :
         env_dirs("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")}))
        dirs << dir + QStringLiteral("/applications");
    return dirs;
}

// Desktop-specific lists come before the plain one in each folder.
QStringList list_names(const QString& base)
{
    QStringList names;
    for (const QString& desktop :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        names << desktop.toLower() + QStringLiteral("-") + base;
    names << base;
    return names;
}

// The ';'-separated values of `keys` in group `group` of a key file, in file order.
QStringList group_values(const QString& path, const QString& group, const QStringList& keys)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList found;
    bool in_group = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            in_group = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        if (!in_group || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || !keys.contains(line.left(eq).trimmed()))
            continue;
        for (const QString& id : line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            found << id.trimmed();
    }
    return found;
}

QStringList defaults_from(const QStringList& files, const QStringList& mime_types)
{
    QStringList ids;
    for (const QString& file : files) {
        for (const QString& id : group_values(file, QStringLiteral("Default Applications"), mime_types)) {
            if (!ids.contains(id))
                ids << id;
        }
    }
    return ids;
}

// "kde-foo.desktop" may live as kde/foo.desktop.
QString find_desktop_file(const QString& desktop_id)
{
    if (desktop_id.isEmpty() || desktop_id.contains(QLatin1Char('/'))
        || !desktop_id.endsWith(QStringLiteral(".desktop")))
        return {};
    for (const QString& dir : application_dirs()) {
        QString rel = desktop_id;
        if (QFileInfo(dir + QLatin1Char('/') + rel).isFile())
            return dir + QLatin1Char('/') + rel;
        for (qsizetype dash = rel.indexOf(QLatin1Char('-')); dash > 0; dash = rel.indexOf(QLatin1Char('-'), dash + 1)) {
            rel[dash] = QLatin1Char('/');
            if (QFileInfo(dir + QLatin1Char('/') + rel).isFile())
                return dir + QLatin1Char('/') + rel;
        }
    }
    return {};
}

// Entry values undo \s \n \t \r \\ before the Exec quoting is read.
QString unescape_value(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value[i];
        if (ch != QLatin1Char('\\') || i + 1 == value.size()) {
            out += ch;
            continue;
        }
        const QChar next = value[++i];
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        default:
            out += next;
            break; // "\\" and unknown escapes keep the character
        }
    }
    return out;
}

QString entry_value(const QString& path, const char* key)
{
    const QStringList values = group_values(path, QStringLiteral("Desktop Entry"), {QString::fromLatin1(key)});
    return values.isEmpty() ? QString() : values.front();
}

// Exec keeps ';' inside its value, which group_values splits on.
QString exec_value(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool in_group = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            in_group = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (in_group && eq > 0 && line.left(eq).trimmed() == QStringLiteral("Exec"))
            return unescape_value(line.mid(eq + 1).trimmed());
    }
    return {};
}

bool is_field_code(const QString& arg)
{
    return arg.size() == 2 && arg[0] == QLatin1Char('%') && QStringLiteral("fFuUdDnNickvm").contains(arg[1]);
}

QString without_field_codes(const QString& arg)
{
    QString out;
    for (qsizetype i = 0; i < arg.size(); ++i) {
        if (arg[i] == QLatin1Char('%') && i + 1 < arg.size()) {
            if (arg[i + 1] == QLatin1Char('%'))
                out += QLatin1Char('%');
            ++i;
            continue;
        }
        out += arg[i];
    }
    return out;
}

} // namespace xdg_mime_apps_detail

QStringList XdgMimeApps::mime_types_for_extension(const QString& ext)
{
    if (!ext.startsWith(QLatin1Char('.')) || ext.size() < 2)
        return {};
    // The player kinds are known here even where no MIME database is installed.
    static const std::map<QString, QStringList> known = {
        {QStringLiteral(".mp3"),
         {QStringLiteral("audio/mpeg"), QStringLiteral("audio/mp3"), QStringLiteral("audio/x-mp3")}},
        {QStringLiteral(".wav"),
         {QStringLiteral("audio/x-wav"), QStringLiteral("audio/wav"), QStringLiteral("audio/vnd.wave")}},
        {QStringLiteral(".m4a"), {QStringLiteral("audio/mp4"), QStringLiteral("audio/x-m4a")}},
        {QStringLiteral(".flac"), {QStringLiteral("audio/flac"), QStringLiteral("audio/x-flac")}},
        {QStringLiteral(".mp4"), {QStringLiteral("video/mp4")}},
        {QStringLiteral(".mkv"), {QStringLiteral("video/x-matroska")}},
        {QStringLiteral(".avi"),
         {QStringLiteral("video/x-msvideo"), QStringLiteral("video/avi"), QStringLiteral("video/msvideo")}},
        {QStringLiteral(".mov"), {QStringLiteral("video/quicktime")}},
    };
    const auto it = known.find(ext.toLower());
    QStringList types = it == known.end() ? QStringList() : it->second;
    const QMimeDatabase db;
    const QMimeType type = db.mimeTypeForFile(QStringLiteral("file") + ext, QMimeDatabase::MatchExtension);
    if (type.isValid() && !type.isDefault()) {
        for (const QString& name : QStringList{type.name()} + type.aliases()) {
            if (!types.contains(name))
                types << name;
        }
    }
    return types;
}

QStringList XdgMimeApps::user_defaults(const QStringList& mime_types)
{
    using namespace xdg_mime_apps_detail;
    QStringList files;
    for (const QString& name : list_names(QStringLiteral("mimeapps.list")))
        files << config_home() + QLatin1Char('/') + name;
    for (const QString& name : list_names(QStringLiteral("mimeapps.list")))
        files << data_home() + QStringLiteral("/applications/") + name;
    return defaults_from(files, mime_types);
}

QStringList XdgMimeApps::system_defaults(const QStringList& mime_types)
{
    using namespace xdg_mime_apps_detail;
    QStringList files;
    for (const QString& dir : config_dirs()) {
        for (const QString& name : list_names(QStringLiteral("mimeapps.list")))
            files << dir + QLatin1Char('/') + name;
    }
    const QStringList app_dirs = application_dirs().mid(1); // the user's folder was read above
    for (const QString& dir : app_dirs) {
        for (const QString& name :
             list_names(QStringLiteral("mimeapps.list")) + list_names(QStringLiteral("defaults.list")))
            files << dir + QLatin1Char('/') + name;
    }
    QStringList ids = defaults_from(files, mime_types);
    for (const QString& dir : application_dirs()) {
        const QString cache = dir + QStringLiteral("/mimeinfo.cache");
        for (const QString& id : group_values(cache, QStringLiteral("MIME Cache"), mime_types)) {
            if (!ids.contains(id))
                ids << id;
        }
    }
    return ids;
}

QString XdgMimeApps::open_command(const QString& desktop_id)
{
    using namespace xdg_mime_apps_detail;
    const QString path = find_desktop_file(desktop_id);
    if (path.isEmpty() || entry_value(path, "Hidden") == QStringLiteral("true"))
        return {};
    const QStringList args = split_exec(exec_value(path));
    if (args.isEmpty())
        return {};
    QString program = args.front();
    if (!program.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(program);
    if (program.isEmpty() || QDir::isRelativePath(program))
        return {};
    QString command = QLatin1Char('"') + program + QLatin1Char('"');
    for (const QString& arg : args.mid(1)) {
        if (is_field_code(arg))
            continue;
        const QString kept = without_field_codes(arg);
        if (!kept.isEmpty())
            command += QLatin1Char(' ') + kept;
    }
    return command;
}

bool XdgMimeApps::runs_in_terminal(const QString& desktop_id)
{
    using namespace xdg_mime_apps_detail;
    const QString path = find_desktop_file(desktop_id);
    return !path.isEmpty() && entry_value(path, "Terminal").trimmed() == QStringLiteral("true");
}

QStringList XdgMimeApps::split_exec(const QString& exec)
{
    QStringList args;
    QString current;
    bool in_quotes = false;
    bool have_arg = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar ch = exec[i];
        if (in_quotes) {
            if (ch == QLatin1Char('"')) {
                in_quotes = false;
            } else if (ch == QLatin1Char('\\') && i + 1 < exec.size()
                       && QStringLiteral("\"`$\\").contains(exec[i + 1])) {
                current += exec[++i];
            } else {
                current += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            in_quotes = true;
            have_arg = true;
        } else if (ch == QLatin1Char(' ') || ch == QLatin1Char('\t')) {
            if (have_arg)
                args << current;
            current.clear();
            have_arg = false;
        } else {
            current += ch;
            have_arg = true;
        }
    }
    if (in_quotes)
        return {};
    if (have_arg)
        args << current;
    return args;
}

} // namespace brindle
