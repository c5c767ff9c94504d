#include "platform/xdg_autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <stdexcept>

namespace brindle {

XdgAutostart::XdgAutostart(QString name, QString program) : name_(std::move(name)), program_(std::move(program)) { }

QString XdgAutostart::autostart_dir()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The XDG base-directory rules ignore a relative XDG_CONFIG_HOME.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/autostart");
}

QString XdgAutostart::entry_path() const
{
    return autostart_dir() + QLatin1Char('/') + name_ + QStringLiteral(".desktop");
}

bool XdgAutostart::exists() const
{
    return QFileInfo(entry_path()).isFile();
}

QString XdgAutostart::quote_exec_argument(const QString& path)
{
    QString quoted;
    quoted.reserve(path.size() + 8);
    for (const QChar c : path) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw std::invalid_argument("program path holds a control character");
        // Inside a quoted argument these four take a backslash.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        // A literal percent sign is written twice in Exec.
        if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    // The general string escape applies on top of the quoting: each
    // backslash is doubled once more.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QByteArray XdgAutostart::entry_text() const
{
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=") + name_ + QLatin1Char('\n');
    text += QStringLiteral("Exec=") + quote_exec_argument(program_) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

bool XdgAutostart::enable(QString* error) const
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    QByteArray text;
    try {
        text = entry_text();
    } catch (const std::exception& e) {
        return fail(QString::fromUtf8(e.what()));
    }
    const QString dir = autostart_dir();
    if (!QDir().mkpath(dir))
        return fail(QStringLiteral("无法创建目录 %1").arg(dir));
    QSaveFile file(entry_path());
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(text) != text.size())
        return fail(file.errorString());
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

bool XdgAutostart::disable(QString* error) const
{
    QFile file(entry_path());
    if (!file.exists())
        return true;
    if (file.remove())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace brindle
