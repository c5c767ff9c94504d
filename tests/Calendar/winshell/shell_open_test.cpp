// The open chain with recording launchers first on the search path, the
// program path of open commands, and the reveal over a private session bus.
#include "Calendar/winshell/shell_open.h"
#include "support/awkward_names.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <climits>
#include <gtest/gtest.h>

namespace brindle {
namespace {

// Each test logs into its own file: ctest runs the cases side by side.
QString& test_log_path()
{
    static QString path;
    return path;
}

QString log_text()
{
    QFile f(test_log_path());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The messages of the log lines written after `from` characters.
QStringList log_messages_since(qsizetype from)
{
    QStringList out;
    for (const QString& line : log_text().mid(from).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        out << line.mid(10); // "HH:MM:SS  "
    return out;
}

class ShellOpenChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bin_.isValid() && tree_.isValid() && xdg_.isValid());
        for (const char* var : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_DIRS"})
            saved_[var] = qgetenv(var);
        qputenv("XDG_DATA_HOME", (xdg_.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (xdg_.path() + "/config").toUtf8());
        // The system's MIME database without its applications.
        QDir().mkpath(xdg_.path() + "/sysdata");
        QFile::link(QStringLiteral("/usr/share/mime"), xdg_.path() + "/sysdata/mime");
        qputenv("XDG_DATA_DIRS", (xdg_.path() + "/sysdata").toUtf8());
        qputenv("XDG_CONFIG_DIRS", (xdg_.path() + "/sysconfig").toUtf8());
        ShellOpenSteps steps;
        steps.desktop_services = [](const QString&) { return false; };
        steps.has_launcher = [](const QString&) { return true; };
        steps.search_path = bin_.path();
        test_log_path() = bin_.filePath(QStringLiteral("open_debug.log"));
        steps.log_path = test_log_path();
        set_shell_open_steps(steps);
    }
    void TearDown() override
    {
        set_shell_open_steps({});
        for (auto it = saved_.begin(); it != saved_.end(); ++it)
            qputenv(it.key().toUtf8().constData(), it.value());
    }

    // A launcher that appends each argument and a NUL to <name>.args.
    void fake_launcher(const QString& name, int exit_code)
    {
        const QString script = bin_.filePath(name);
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\" >> '%1'; done\nexit %2\n")
                    .arg(args_file(name))
                    .arg(exit_code)
                    .toUtf8());
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void write_xdg(const QString& rel, const QByteArray& data)
    {
        const QString path = xdg_.path() + QLatin1Char('/') + rel;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << rel.toStdString();
        f.write(data);
    }
    // A recording "viewer" and its desktop entry, run with `args`.
    void install_viewer(const QString& args)
    {
        fake_launcher(QStringLiteral("viewer"), 0);
        write_xdg(QStringLiteral("data/applications/fakeviewer.desktop"),
                  QStringLiteral("[Desktop Entry]\nType=Application\nName=Viewer\nExec=%1 %2\n")
                      .arg(bin_.filePath("viewer"), args)
                      .toUtf8());
    }
    QString args_file(const QString& name) const { return bin_.filePath(name + QStringLiteral(".args")); }
    QStringList recorded(const QString& name) const
    {
        QFile f(args_file(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList out = QString::fromUtf8(f.readAll()).split(QChar(0));
        out.removeLast();
        return out;
    }
    QString touch(const QString& name)
    {
        const QString p = tree_.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        return p;
    }

    QTemporaryDir bin_;
    QTemporaryDir tree_;
    QTemporaryDir xdg_;
    QHash<QString, QByteArray> saved_;
};

TEST_F(ShellOpenChain, AwkwardNamesReachGioAsOneAbsolutePathAndTheStepsAreLoggedInOrder)
{
    fake_launcher(QStringLiteral("gio"), 0);
    const QStringList names = {
        QStringLiteral("with blanks.txt"),  QStringLiteral("a&b.txt"),    QStringLiteral("100%.txt"),
        QStringLiteral("x^y.txt"),          QStringLiteral("q\"u'o.txt"), QStringLiteral("-rf"),
        QStringLiteral("中文《书名》.txt"),
    };
    for (const QString& name : names) {
        const QString p = touch(name);
        QFile::remove(args_file(QStringLiteral("gio")));
        const qsizetype from = log_text().size();
        _startfile_thread(_shell_normalise(p));
        EXPECT_EQ(recorded(QStringLiteral("gio")), (QStringList{QStringLiteral("open"), p})) << name.toStdString();
        const QStringList lines = log_messages_since(from);
        ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("try open: ") + p + QStringLiteral("  isfile=True isdir=False exists=True"));
        EXPECT_TRUE(lines[1].startsWith(QStringLiteral("explorer failed: ")));
        EXPECT_EQ(lines[2], QStringLiteral("os.startfile ok"));
    }
}

// A launcher given a text path would open another name: a name that is not
// UTF-8 reaches it as a file URL holding its bytes, and a path the kernel
// cannot take whole is refused in Chinese before anything starts.
TEST_F(ShellOpenChain, AwkwardBytesReachTheLauncherAsTheirOwnUrlOrAreRefused)
{
    fake_launcher(QStringLiteral("gio"), 0);
    const QByteArray root = fs_encode(tree_.path());
    for (const test::AwkwardName& n : test::awkward_names()) {
        SCOPED_TRACE(n.label);
        ASSERT_TRUE(test::make_raw_file(root, n.rel, "x"));
        const QString p = tree_.path() + "/" + fs_decode(n.rel.constData(), std::size_t(n.rel.size()));
        QFile::remove(args_file(QStringLiteral("gio")));
        const qsizetype from = log_text().size();
        const QString why = _startfile_thread(p);
        const QStringList lines = log_messages_since(from);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_TRUE(lines[0].endsWith(QStringLiteral("isfile=True isdir=False exists=True"))) << lines[0].toStdString();
        const QStringList args = recorded(QStringLiteral("gio"));
        if (root.size() + 1 + n.rel.size() >= PATH_MAX) {
            EXPECT_TRUE(why.startsWith(QStringLiteral("无法打开「deep.txt」：路径长 "))) << why.toStdString();
            EXPECT_TRUE(args.isEmpty());
            continue;
        }
        EXPECT_EQ(why, QString());
        ASSERT_EQ(args.size(), 2);
        const QByteArray bytes = root + "/" + n.rel;
        if (QString::fromUtf8(bytes).toUtf8() == bytes)
            EXPECT_EQ(args[1].toUtf8(), bytes);
        else
            EXPECT_EQ(QByteArray::fromPercentEncoding(args[1].toUtf8()), "file://" + bytes);
    }
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), tree_.path()});
}

// The desktop services would hand a name that is not UTF-8 to xdg-open as a
// URL it cannot decode, and report a start that opens nothing: such a name
// goes to gio. Launchers that fail are told, exit status by exit status.
TEST_F(ShellOpenChain, OpensOfAwkwardNamesHappenOrSayWhyInChinese)
{
    QStringList handed_to_desktop;
    ShellOpenSteps steps;
    steps.desktop_services = [&](const QString& p) {
        handed_to_desktop << p;
        return true; // starting xdg-open is all it can tell
    };
    steps.has_launcher = [](const QString&) { return true; };
    steps.search_path = bin_.path();
    steps.log_path = test_log_path();
    set_shell_open_steps(steps);
    const QByteArray root = fs_encode(tree_.path());
    for (const test::AwkwardName& n : test::awkward_names()) {
        SCOPED_TRACE(n.label);
        ASSERT_TRUE(test::make_raw_file(root, n.rel, "x"));
        const QString p = tree_.path() + "/" + fs_decode(n.rel.constData(), std::size_t(n.rel.size()));
        if (fs_encode(p).size() >= PATH_MAX)
            continue; // refused before any step (AwkwardBytesReachTheLauncherAsTheirOwnUrlOrAreRefused)
        const bool as_text = QString::fromUtf8(root + "/" + n.rel).toUtf8() == root + "/" + n.rel;
        const QString name = p.mid(p.lastIndexOf('/') + 1);

        fake_launcher(QStringLiteral("gio"), 0);
        QFile::remove(args_file(QStringLiteral("gio")));
        handed_to_desktop.clear();
        EXPECT_EQ(_startfile_thread(p), QString());
        EXPECT_EQ(handed_to_desktop.size(), as_text ? 1 : 0);
        EXPECT_EQ(recorded(QStringLiteral("gio")).size(), as_text ? 0 : 2);

        fake_launcher(QStringLiteral("gio"), 4);
        fake_launcher(QStringLiteral("xdg-open"), 3);
        steps.desktop_services = [](const QString&) { return false; };
        set_shell_open_steps(steps);
        const qsizetype from = log_text().size();
        EXPECT_EQ(_startfile_thread(p),
                  QStringLiteral("无法打开「%1」：gio 未能打开（退出码 4）；xdg-open 未能打开"
                                 "（退出码 3：找不到所需的打开工具）。")
                      .arg(name));
        const QStringList lines = log_messages_since(from);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.last(), QStringLiteral("cmd/start failed: xdg-open exit status 3"));
        EXPECT_FALSE(log_text().mid(from).contains(QStringLiteral("launched")));

        QFile::remove(bin_.filePath(QStringLiteral("xdg-open")));
        EXPECT_EQ(_startfile_thread(p),
                  QStringLiteral("无法打开「%1」：gio 未能打开（退出码 4）；未找到 xdg-open。").arg(name));
        steps.desktop_services = [&](const QString& q) {
            handed_to_desktop << q;
            return true;
        };
        set_shell_open_steps(steps);
    }
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), tree_.path()});
}

TEST_F(ShellOpenChain, AFailingGioHandsTheFolderToXdgOpen)
{
    fake_launcher(QStringLiteral("gio"), 4);
    fake_launcher(QStringLiteral("xdg-open"), 0);
    const qsizetype from = log_text().size();
    _startfile_thread(tree_.path());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorded(QStringLiteral("xdg-open")).isEmpty(); }, 10000));
    EXPECT_EQ(recorded(QStringLiteral("xdg-open")), QStringList{tree_.path()});
    const QStringList lines = log_messages_since(from);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0],
              QStringLiteral("try open: ") + tree_.path() + QStringLiteral("  isfile=False isdir=True exists=True"));
    EXPECT_EQ(lines[2], QStringLiteral("os.startfile failed: gio exit status 4"));
    EXPECT_EQ(lines[3], QStringLiteral("cmd/start launched"));
}

TEST_F(ShellOpenChain, TheUsersDefaultApplicationGetsTheFileBeforeGio)
{
    fake_launcher(QStringLiteral("gio"), 0);
    install_viewer(QStringLiteral("--view %f"));
    write_xdg(QStringLiteral("config/mimeapps.list"), "[Default Applications]\ntext/plain=fakeviewer.desktop\n");

    const QString p = touch(QStringLiteral("notes & more.txt"));
    const qsizetype from = log_text().size();
    _startfile_thread(p);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorded(QStringLiteral("viewer")).isEmpty(); }, 10000));
    EXPECT_EQ(recorded(QStringLiteral("viewer")), QStringList{p});
    EXPECT_TRUE(recorded(QStringLiteral("gio")).isEmpty());
    EXPECT_EQ(log_messages_since(from).value(2), QStringLiteral("registry launch ok"));
}

TEST_F(ShellOpenChain, TheProgramRegisteredForFoldersOpensAFolderWithoutGioOrXdgOpen)
{
    install_viewer(QStringLiteral("%U"));
    write_xdg(QStringLiteral("config/mimeapps.list"), "[Default Applications]\ninode/directory=fakeviewer.desktop\n");
    const QString folder = tree_.filePath(QStringLiteral("照片 2024"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const qsizetype from = log_text().size();
    EXPECT_EQ(_startfile_thread(folder), QString());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorded(QStringLiteral("viewer")).isEmpty(); }, 10000));
    EXPECT_EQ(recorded(QStringLiteral("viewer")), QStringList{folder});
    EXPECT_EQ(log_messages_since(from).value(2), QStringLiteral("registry launch ok"));
}

TEST_F(ShellOpenChain, ATypeNoProgramOpensIsNotHandedOnAndTheCallerHearsWhy)
{
    fake_launcher(QStringLiteral("gio"), 0);
    ShellOpenSteps steps;
    steps.desktop_services = [](const QString&) { return true; }; // would claim success
    steps.search_path = bin_.path();
    steps.log_path = test_log_path();
    set_shell_open_steps(steps);
    const QString notes = touch(QStringLiteral("notes.txt"));
    const QString source = touch(QStringLiteral("prog.c"));
    const qsizetype from = log_text().size();
    EXPECT_EQ(_startfile_thread(notes),
              QStringLiteral("无法打开「notes.txt」：没有可以打开此类文件（text/plain）的程序。"));
    EXPECT_EQ(log_messages_since(from).value(1), QStringLiteral("no launcher: text/plain"));
    EXPECT_TRUE(recorded(QStringLiteral("gio")).isEmpty());

    // The caller hears it on its own thread.
    QString heard;
    _safe_shell_open(notes, [&](const QString& why) { heard = why; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 10000));
    EXPECT_TRUE(heard.startsWith(QStringLiteral("无法打开「notes.txt」")));

    // A program for plain text serves a C source too, a type derived from it.
    install_viewer(QStringLiteral("%f"));
    write_xdg(QStringLiteral("data/applications/mimeinfo.cache"), "[MIME Cache]\ntext/plain=fakeviewer.desktop;\n");
    EXPECT_EQ(_startfile_thread(source), QString());
    EXPECT_EQ(_startfile_thread(notes), QString());
}

// Without a file manager that selects the item, its folder is opened; when
// that cannot be done either the reveal says why, and the caller hears it.
TEST_F(ShellOpenChain, RevealsOfAwkwardNamesHappenOrSayWhyInChinese)
{
    ShellOpenSteps steps;
    steps.has_launcher = [](const QString&) { return true; };
    steps.desktop_services = [](const QString&) { return false; };
    steps.show_items = [](const QString&) { return QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"); };
    steps.search_path = bin_.path();
    steps.log_path = test_log_path();
    set_shell_open_steps(steps);
    const QByteArray root = fs_encode(tree_.path());
    for (const test::AwkwardName& n : test::awkward_names()) {
        SCOPED_TRACE(n.label);
        ASSERT_TRUE(test::make_raw_file(root, n.rel, "x"));
        const QString p = tree_.path() + "/" + fs_decode(n.rel.constData(), std::size_t(n.rel.size()));
        const QString name = p.mid(p.lastIndexOf('/') + 1);
        const QString folder = p.left(p.lastIndexOf('/'));

        fake_launcher(QStringLiteral("gio"), 0);
        QFile::remove(args_file(QStringLiteral("gio")));
        const QString why = _reveal_thread(p);
        if (fs_encode(folder).size() >= PATH_MAX) {
            EXPECT_TRUE(why.startsWith(
                QStringLiteral("无法打开「%1」所在的文件夹（没有文件管理器能选中它）。无法打开「").arg(name)))
                << why.toStdString();
            EXPECT_TRUE(why.contains(QStringLiteral("超过系统上限"))) << why.toStdString();
            continue;
        }
        EXPECT_EQ(why, QString());
        EXPECT_EQ(recorded(QStringLiteral("gio")), (QStringList{QStringLiteral("open"), folder}));

        fake_launcher(QStringLiteral("gio"), 2);
        fake_launcher(QStringLiteral("xdg-open"), 4);
        EXPECT_EQ(_reveal_thread(p),
                  QStringLiteral("无法打开「%1」所在的文件夹（没有文件管理器能选中它）。无法打开「%2」：gio 未能打开"
                                 "（退出码 2）；xdg-open 未能打开（退出码 4：打开操作失败）。")
                      .arg(name, folder.mid(folder.lastIndexOf('/') + 1)));
        QFile::remove(bin_.filePath(QStringLiteral("xdg-open")));
    }
    // A folder that is gone is told as such, on the caller's thread.
    QString heard;
    _reveal_path(tree_.path() + "/gone/x.txt", [&](const QString& why) { heard = why; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.isEmpty(); }, 10000));
    EXPECT_EQ(heard, QStringLiteral("无法打开「x.txt」所在的文件夹：文件夹已不存在。"));
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), tree_.path()});
}

TEST(ShellOpen, ProgramPathOfOpenCommands)
{
    qputenv("BRINDLE_TEST_ROOT", "/opt/root");
    struct Case {
        const char* cmd;
        std::optional<QString> exe;
    } cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"\"C:\\Program Files\\App\\app.exe\" \"%1\"", QStringLiteral("C:\\Program Files\\App\\app.exe")},
        {"C:\\Program Files\\App\\app.exe \"%1\"", QStringLiteral("C:\\Program")},
        {"\"C:\\Open Quote\\app.exe -x", QStringLiteral("C:\\Open Quote\\app.exe -x")},
        {"notepad.exe %1", QStringLiteral("notepad.exe")},
        {"  %BRINDLE_TEST_ROOT%\\system32\\app.exe /x", QStringLiteral("/opt/root\\system32\\app.exe")},
        {"%brindle_test_root%\\a.exe", QStringLiteral("/opt/root\\a.exe")},
        {"${BRINDLE_TEST_ROOT}/bin/x", QStringLiteral("/opt/root/bin/x")},
        {"$BRINDLE_TEST_ROOT/bin/x", QStringLiteral("/opt/root/bin/x")},
        {"%NOT_SET_ANYWHERE_X%\\a.exe", QStringLiteral("%NOT_SET_ANYWHERE_X%\\a.exe")},
        {"100%%\\a.exe", QStringLiteral("100%\\a.exe")},
        {"'%BRINDLE_TEST_ROOT%'x", QStringLiteral("'%BRINDLE_TEST_ROOT%'x")},
        {"%BRINDLE_TEST_ROOT", QStringLiteral("%BRINDLE_TEST_ROOT")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_extract_exe_from_command(QString::fromUtf8(c.cmd)), c.exe) << c.cmd;
}

// A private session bus: without a file manager the reveal opens the parent
// folder; with one, the file manager receives the file's URI.
TEST_F(ShellOpenChain, RevealAsksTheFileManagerElseOpensTheFolder)
{
    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"),
              {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus.waitForStarted(5000));
    ASSERT_TRUE(bus.waitForReadyRead(5000));
    const QByteArray address = bus.readLine().trimmed();
    ASSERT_FALSE(address.isEmpty());
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    fake_launcher(QStringLiteral("gio"), 0);
    const QString p = touch(QStringLiteral("看 this & that.txt"));

    const qsizetype from = log_text().size();
    _reveal_thread(p);
    EXPECT_EQ(recorded(QStringLiteral("gio")), (QStringList{QStringLiteral("open"), tree_.path()}));
    const QStringList lines = log_messages_since(from);
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("reveal: org.freedesktop.FileManager1.ShowItems file://")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("reveal failed: ")));

    const QString shown = bin_.filePath(QStringLiteral("shown.txt"));
    QProcess manager;
    manager.start(QCoreApplication::applicationDirPath() + QStringLiteral("/fake_file_manager"), {shown});
    ASSERT_TRUE(manager.waitForReadyRead(10000));
    QFile::remove(args_file(QStringLiteral("gio")));
    _reveal_thread(p);
    QFile got(shown);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(got.readAll()).trimmed(), QString::fromUtf8(QUrl::fromLocalFile(p).toEncoded()));
    EXPECT_TRUE(recorded(QStringLiteral("gio")).isEmpty());
    manager.kill();
    manager.waitForFinished();
    bus.kill();
    bus.waitForFinished();
}

} // namespace
} // namespace brindle

namespace brindle {
namespace {

TEST(ShellOpenLog, TheTraceGoesIntoTheDataFolder)
{
    test::TempDataDir data;
    const QString beside_program =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("open_debug.log"));
    QFile::remove(beside_program); // one an older build may have left
    EXPECT_EQ(open_debug_log_path(), data.file(QStringLiteral("open_debug.log")));
    _open_diag(QStringLiteral("试一下"));
    EXPECT_TRUE(test::read_bytes(data.file(QStringLiteral("open_debug.log"))).contains("试一下"));
    EXPECT_FALSE(QFile::exists(beside_program));
}

} // namespace
} // namespace brindle
