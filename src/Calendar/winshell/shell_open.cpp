// The open chain and the reveal behind _safe_shell_open and _reveal_path.
#include "Calendar/winshell/shell_open.h"

#include "Calendar/core/crash_log.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/guarded_thread.h"
#include "Calendar/core/live_threads.h"
#include "platform/byte_paths.h"
#include "platform/fs_name_codec.h"
#include "platform/launcher_run.h"
#include "platform/os_error_text.h"
#include "platform/xdg_mime_apps.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeDatabase>
#include <QMutex>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTime>
#include <QUrl>

#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace brindle {

namespace shell_open_detail {

QMutex& steps_lock()
{
    static QMutex lock;
    return lock;
}

ShellOpenSteps& steps_store()
{
    static ShellOpenSteps steps;
    return steps;
}

ShellOpenSteps current_steps()
{
    QMutexLocker hold(&steps_lock());
    return steps_store();
}

const char* py_bool(bool b)
{
    return b ? "True" : "False";
}

QString find_launcher(const QString& name, const QString& search_path)
{
    if (search_path.isEmpty())
        return QStandardPaths::findExecutable(name);
    QStringList dirs;
    for (const QString& d : search_path.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(d)) // never the current folder
            dirs << d;
    return dirs.isEmpty() ? QString() : QStandardPaths::findExecutable(name, dirs);
}

// The value of an environment variable named without regard to case.
std::optional<QString> env_value(const QProcessEnvironment& env, const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    if (env.contains(name))
        return env.value(name);
    for (const QString& key : env.keys())
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return env.value(key);
    return std::nullopt;
}

bool env_name_char(QChar c)
{
    return (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('_') || c == QLatin1Char('-');
}

// The extension from the last dot of the name; dots at its very start do
// not count.
QString open_extension(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    int lead = 0;
    while (lead < name.size() && name[lead] == QLatin1Char('.'))
        ++lead;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < lead)
        return {};
    return name.mid(dot).toLower();
}

// Some desktop entry that can show itself opens `path`'s MIME type, one of
// its aliases or a type it derives from (text/plain for a C source).
// The MIME type of the entry: a folder by its bytes, else by its name (a
// name that is not UTF-8 cannot be read back through Qt's file classes).
QMimeType mime_type_of(const QString& path)
{
    const QMimeDatabase db;
    if (path_is_dir(path))
        return db.mimeTypeForName(QStringLiteral("inode/directory"));
    if (path_reachable_as_text(path))
        return db.mimeTypeForFile(path);
    return db.mimeTypeForFile(path, QMimeDatabase::MatchExtension);
}

// What the command-line launchers are given: the path itself, or its file
// URL when the launcher could not reach the name's bytes through text.
QByteArray launcher_argument(const QString& p)
{
    return path_reachable_as_text(p) ? fs_encode(p) : fs_local_file_url(p).toEncoded();
}

// How long a launcher is watched for its exit status; one still running by
// then is handing the item over.
constexpr int kLauncherWaitMs = 15000;

// xdg-open's documented exit statuses.
QString xdg_open_status_text(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("命令行有误");
    case 2:
        return QStringLiteral("找不到该文件");
    case 3:
        return QStringLiteral("找不到所需的打开工具");
    case 4:
        return QStringLiteral("打开操作失败");
    default:
        return QStringLiteral("未知原因");
    }
}

// One launcher step of the chain: true when it took the item; otherwise
// `log` and `why` get what went wrong (English for the log, Chinese for the
// user). `meaning`, when given, says what an exit status means.
bool run_launcher_step(const QString& name, const QString& exe, const QByteArrayList& args, QString& log, QString& why,
                       QString (*meaning)(int) = nullptr)
{
    if (exe.isEmpty()) {
        log = name + QStringLiteral(" not found");
        why = QStringLiteral("未找到 %1").arg(name);
        return false;
    }
    const LauncherRun run = run_launcher(QFile::encodeName(exe), args, kLauncherWaitMs);
    switch (run.end) {
    case LauncherRun::End::StillRunning:
        return true;
    case LauncherRun::End::Exited:
        if (run.exit_code == 0)
            return true;
        log = QStringLiteral("%1 exit status %2").arg(name).arg(run.exit_code);
        why = QStringLiteral("%1 未能打开（退出码 %2%3）")
                  .arg(name)
                  .arg(run.exit_code)
                  .arg(meaning ? QStringLiteral("：") + meaning(run.exit_code) : QString());
        return false;
    case LauncherRun::End::NotStarted:
        break;
    }
    log = QStringLiteral("cannot start %1: %2").arg(name, QString::fromLocal8Bit(std::strerror(run.error)));
    why = QStringLiteral("%1 无法启动（%2）").arg(name, os_error_text(run.error));
    return false;
}

bool xdg_has_launcher(const QString& path)
{
    const QMimeType type = mime_type_of(path);
    if (!type.isValid())
        return false;
    const QStringList types = QStringList{type.name()} + type.aliases() + type.allAncestors();
    for (const QString& id : XdgMimeApps::user_defaults(types) + XdgMimeApps::system_defaults(types))
        if (!XdgMimeApps::runs_in_terminal(id) && !XdgMimeApps::open_command(id).isEmpty())
            return true;
    return false;
}

QString item_name(const QString& p)
{
    const QString name = QFileInfo(p).fileName();
    return name.isEmpty() ? p : name;
}

QString show_items_over_dbus(const QString& uri)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QStringLiteral("no session bus");
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{uri} << QString();
    const QDBusMessage reply = bus.call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return reply.errorName() + QStringLiteral(": ") + reply.errorMessage();
    return {};
}

void run_on_background(std::function<void()> fn)
{
    auto* t = GuardedThread::create(std::move(fn));
    QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
    start_thread(t);
}

} // namespace shell_open_detail

using namespace shell_open_detail;

QString open_debug_log_path()
{
    try {
        return data_file(QStringLiteral("open_debug.log"));
    } catch (const std::exception&) {
        // No data folder could be made: the trace is lost with it, so it
        // goes to the current folder instead.
        return QDir::current().filePath(QStringLiteral("open_debug.log"));
    }
}

void _open_diag(const QString& msg)
{
    try {
        const QByteArray line =
            (QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") + msg).toUtf8() + "\r\n";
        const QString log = current_steps().log_path;
        const QByteArray path = QFile::encodeName(log.isEmpty() ? open_debug_log_path() : log);
        if (std::FILE* f = std::fopen(path.constData(), "ab")) {
            std::fwrite(line.constData(), 1, std::size_t(line.size()), f);
            std::fclose(f);
        }
    } catch (const std::exception&) {
        _log_exc(QStringLiteral("_open_diag"));
    }
}

QString _expand_env_refs(const QString& text)
{
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    QString out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('\'')) {
            const qsizetype end = text.indexOf(QLatin1Char('\''), i + 1);
            const qsizetype stop = end < 0 ? n : end + 1;
            out += text.mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('%')) {
            if (i + 1 < n && text[i + 1] == QLatin1Char('%')) {
                out += QLatin1Char('%');
                i += 2;
                continue;
            }
            const qsizetype end = text.indexOf(QLatin1Char('%'), i + 1);
            if (end < 0) {
                out += text.mid(i);
                break;
            }
            const std::optional<QString> value = env_value(env, text.mid(i + 1, end - i - 1));
            out += value ? *value : text.mid(i, end - i + 1);
            i = end + 1;
        } else if (c == QLatin1Char('$')) {
            if (i + 1 < n && text[i + 1] == QLatin1Char('$')) {
                out += QLatin1Char('$');
                i += 2;
            } else if (i + 1 < n && text[i + 1] == QLatin1Char('{')) {
                const qsizetype end = text.indexOf(QLatin1Char('}'), i + 2);
                if (end < 0) {
                    out += text.mid(i);
                    break;
                }
                const std::optional<QString> value = env_value(env, text.mid(i + 2, end - i - 2));
                out += value ? *value : text.mid(i, end - i + 1);
                i = end + 1;
            } else {
                qsizetype end = i + 1;
                while (end < n && env_name_char(text[end]))
                    ++end;
                const std::optional<QString> value = env_value(env, text.mid(i + 1, end - i - 1));
                out += value ? *value : text.mid(i, end - i);
                i = end;
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

std::optional<QString> _extract_exe_from_command(const QString& cmd)
{
    const QString s = cmd.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    QString exe;
    if (s.startsWith(QLatin1Char('"'))) {
        const qsizetype close = s.indexOf(QLatin1Char('"'), 1);
        exe = close < 0 ? s.mid(1) : s.mid(1, close - 1);
    } else {
        const qsizetype blank = s.indexOf(QLatin1Char(' '));
        exe = blank < 0 ? s : s.left(blank);
    }
    return _expand_env_refs(exe.trimmed());
}

QString _shell_normalise(const QString& path)
{
    const QString p = path.isEmpty() ? QStringLiteral(".") : path;
    return QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(p));
}

void set_shell_open_steps(ShellOpenSteps steps)
{
    QMutexLocker hold(&steps_lock());
    steps_store() = std::move(steps);
}

bool _shell_open_via_registry(const QString& path)
{
    // A folder has no extension: its program is the one of its own type.
    QStringList types;
    if (path_is_dir(path)) {
        const QMimeType folder = mime_type_of(path);
        types = QStringList{folder.name()} + folder.aliases();
    } else if (const QString ext = open_extension(path); !ext.isEmpty()) {
        types = XdgMimeApps::mime_types_for_extension(ext);
    }
    if (types.isEmpty())
        return false;
    // The program gets a plain path: it would open another name.
    if (!path_reachable_as_text(path))
        return false;
    QString command;
    for (const QString& id : XdgMimeApps::user_defaults(types) + XdgMimeApps::system_defaults(types)) {
        if (XdgMimeApps::runs_in_terminal(id))
            continue;
        command = XdgMimeApps::open_command(id);
        if (!command.isEmpty())
            break;
    }
    const std::optional<QString> exe = _extract_exe_from_command(command);
    if (!exe || exe->isEmpty() || !QFileInfo::exists(*exe))
        return false;
    QProcess launcher;
    launcher.setProgram(*exe);
    launcher.setArguments({path});
    launcher.setStandardInputFile(QProcess::nullDevice());
    if (launcher.startDetached())
        return true;
    std::fprintf(stdout, "%s\n",
                 (QStringLiteral("注册表启动失败 ") + *exe + QStringLiteral(": ") + launcher.errorString())
                     .toUtf8()
                     .constData());
    return false;
}

QString _startfile_thread(const QString& p)
{
    const ShellOpenSteps steps = current_steps();
    struct stat st { };
    const bool exists = path_exists(p);
    const bool followed = stat_path(p, &st);
    const bool is_file = followed && S_ISREG(st.st_mode);
    const bool is_dir = followed && S_ISDIR(st.st_mode);
    _open_diag(QStringLiteral("try open: ") + p + QStringLiteral("  isfile=") + QLatin1String(py_bool(is_file))
               + QStringLiteral(" isdir=") + QLatin1String(py_bool(is_dir)) + QStringLiteral(" exists=")
               + QLatin1String(py_bool(exists)));
    // No program takes a path the kernel itself refuses whole.
    if (const qsizetype bytes = fs_encode(p).size(); bytes >= PATH_MAX) {
        _open_diag(QStringLiteral("path too long: %1 bytes").arg(bytes));
        return QStringLiteral("无法打开「%1」：路径长 %2 字节，超过系统上限（%3 字节），没有程序能按此路径打开它。")
            .arg(item_name(p))
            .arg(bytes)
            .arg(PATH_MAX - 1);
    }
    // The launchers would report success for a type nothing can open.
    if (!(steps.has_launcher ? steps.has_launcher(p) : xdg_has_launcher(p))) {
        const QString type = mime_type_of(p).name();
        _open_diag(QStringLiteral("no launcher: ") + type);
        return QStringLiteral("无法打开「%1」：没有可以打开此类文件（%2）的程序。").arg(item_name(p), type);
    }

    // A name that is not UTF-8 reaches xdg-open, which is what the desktop
    // services start, only as a URL it cannot decode: it fails after the
    // start has been reported. Such a name goes to gio, whose exit is watched.
    const bool as_text = path_reachable_as_text(p);
    bool opened = false;
    if (!as_text)
        _open_diag(QStringLiteral("explorer failed: the name is not UTF-8, which xdg-open cannot take"));
    else if (steps.desktop_services)
        opened = steps.desktop_services(p);
    else if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        opened = QDesktopServices::openUrl(fs_local_file_url(p));
    if (opened) {
        _open_diag(QStringLiteral("explorer launched: QDesktopServices::openUrl"));
        return {};
    }
    if (as_text)
        _open_diag(QStringLiteral("explorer failed: QDesktopServices::openUrl returned false"));

    if ((is_file || is_dir) && _shell_open_via_registry(p)) {
        _open_diag(QStringLiteral("registry launch ok"));
        return {};
    }

    QString log;
    QString gio_why;
    if (run_launcher_step(QStringLiteral("gio"), find_launcher(QStringLiteral("gio"), steps.search_path),
                          {QByteArrayLiteral("open"), launcher_argument(p)}, log, gio_why)) {
        _open_diag(QStringLiteral("os.startfile ok"));
        return {};
    }
    _open_diag(QStringLiteral("os.startfile failed: ") + log);

    QString xdg_why;
    const QString xdg = find_launcher(QStringLiteral("xdg-open"), steps.search_path);
    if (run_launcher_step(QStringLiteral("xdg-open"), xdg, {launcher_argument(p)}, log, xdg_why,
                          &xdg_open_status_text)) {
        _open_diag(QStringLiteral("cmd/start launched"));
        return {};
    }
    _open_diag(QStringLiteral("cmd/start failed: ") + log);
    return QStringLiteral("无法打开「%1」：%2；%3。").arg(item_name(p), gio_why, xdg_why);
}

// Runs `work` on a background thread; a reason it gives reaches `failed` on
// the GUI thread.
void run_reporting(std::function<QString()> work, std::function<void(const QString& why)> failed)
{
    run_on_background([work = std::move(work), failed = std::move(failed)] {
        const QString why = work();
        if (why.isEmpty() || !failed)
            return;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app, [failed, why] { failed(why); }, Qt::QueuedConnection);
    });
}

void _safe_shell_open(const QString& path, std::function<void(const QString& why)> failed)
{
    const QString p = _shell_normalise(path);
    run_reporting([p] { return _startfile_thread(p); }, std::move(failed));
}

QString _reveal_thread(const QString& p)
{
    const QString uri = QString::fromUtf8(fs_local_file_url(p).toEncoded());
    _open_diag(QStringLiteral("reveal: org.freedesktop.FileManager1.ShowItems ") + uri);
    const ShellOpenSteps steps = current_steps();
    const QString error = steps.show_items ? steps.show_items(uri) : show_items_over_dbus(uri);
    if (error.isEmpty())
        return {};
    _open_diag(QStringLiteral("reveal failed: ") + error);
    // Without a file manager that selects it, the item's folder is opened.
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    const QString parent = slash <= 0 ? QStringLiteral("/") : p.left(slash);
    if (!path_is_dir(parent)) {
        _open_diag(QStringLiteral("reveal failed: no folder at ") + parent);
        return QStringLiteral("无法打开「%1」所在的文件夹：文件夹已不存在。").arg(item_name(p));
    }
    const QString why = _startfile_thread(parent);
    if (why.isEmpty())
        return {};
    return QStringLiteral("无法打开「%1」所在的文件夹（没有文件管理器能选中它）。%2").arg(item_name(p), why);
}

void _reveal_path(const QString& path, std::function<void(const QString& why)> failed)
{
    const QString p = _shell_normalise(path);
    run_reporting([p] { return _reveal_thread(p); }, std::move(failed));
}

} // namespace brindle
