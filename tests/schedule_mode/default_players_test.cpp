#include "platform/xdg_mime_apps.h"
#include "schedule_mode/default_players.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

using namespace brindle;
using namespace brindle::schedule_mode;

namespace {

// A private set of XDG folders and a PATH of its own, for as long as it lives.
class XdgSandbox {
public:
    XdgSandbox()
    {
        for (const char* name : kVariables)
            saved_[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
        qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
        qputenv("XDG_DATA_HOME", path("data").toUtf8());
        qputenv("XDG_CONFIG_DIRS", path("etc").toUtf8());
        qputenv("XDG_DATA_DIRS", path("share").toUtf8());
        qputenv("PATH", path("bin").toUtf8());
        qunsetenv("XDG_CURRENT_DESKTOP");
    }
    ~XdgSandbox()
    {
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    QString path(const QString& rel) const { return dir_.filePath(rel); }

    void write(const QString& rel, const QByteArray& text, bool executable = false) const
    {
        QDir().mkpath(QFileInfo(path(rel)).absolutePath());
        QFile file(path(rel));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        if (executable)
            file.setPermissions(file.permissions() | QFile::ExeOwner);
    }

    QString program(const QString& name) const
    {
        write("bin/" + name, "#!/bin/sh\n", true);
        return path("bin/" + name);
    }

    void desktop_entry(const QString& rel, const QString& exec) const
    {
        write(rel, "[Desktop Entry]\nType=Application\nName=x\nExec=" + exec.toUtf8() + "\n");
    }

private:
    static constexpr const char* kVariables[] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CONFIG_DIRS",
                                                 "XDG_DATA_DIRS",   "PATH",          "XDG_CURRENT_DESKTOP"};
    QTemporaryDir dir_;
    std::map<const char*, std::optional<QByteArray>> saved_;
};

} // namespace

TEST(DefaultPlayers, ExeFromCommand)
{
    const std::pair<const char*, const char*> cases[] = {
        {R"("/opt/My Player/play" --fullscreen "%1")", "/opt/My Player/play"},
        {R"("/opt/player/play --x)", ""},
        {R"("" /opt/player %1)", ""},
        {"/usr/bin/play %1", "/usr/bin/play"},
        {"/usr/bin/play %L", "/usr/bin/play"},
        {"/usr/bin/play /DDE", "/usr/bin/play"},
        {"/usr/bin/play -open", "/usr/bin/play"},
        {"/usr/bin/play -x %1", "/usr/bin/play -x"},
        {"  /usr/bin/play  ", "/usr/bin/play"},
        {"/usr/bin/play file", "/usr/bin/play file"},
        {" \t ", ""},
        {"/opt/İstanbul/play %1", "/opt/İstanbul/play"},
    };
    for (const auto& [cmd, exe] : cases)
        EXPECT_EQ(_exe_from_command(QString::fromUtf8(cmd)), QString::fromUtf8(exe)) << cmd;
}

TEST(DefaultPlayers, ExecLinesSplitAfterTheDesktopRules)
{
    EXPECT_EQ(XdgMimeApps::split_exec(R"(vlc --started-from-file %U)"),
              (QStringList{"vlc", "--started-from-file", "%U"}));
    EXPECT_EQ(XdgMimeApps::split_exec(R"("/opt/a b/play" "x\"y" '' "")"),
              (QStringList{"/opt/a b/play", "x\"y", "''", ""}));
    EXPECT_TRUE(XdgMimeApps::split_exec(R"("/opt/open)").isEmpty());
    EXPECT_TRUE(XdgMimeApps::split_exec("").isEmpty());
}

TEST(DefaultPlayers, UserChoiceWinsAndMissingProgramsArePassedOver)
{
    XdgSandbox xdg;
    const QString chosen = xdg.program("chosen-player");
    const QString system = xdg.program("system-player");
    const QString video = xdg.program("video player");
    xdg.desktop_entry("data/applications/chosen.desktop", "chosen-player %U");
    xdg.desktop_entry("share/applications/system.desktop", system + " --play %f");
    xdg.desktop_entry("share/applications/gone.desktop", "/no/such/player %F");
    xdg.desktop_entry("share/applications/vendor/video.desktop", "\"" + video + "\" %u");

    // Nothing registered yet.
    EXPECT_EQ(default_audio_player(), "");
    EXPECT_EQ(default_video_player(), "");

    xdg.write("share/applications/mimeapps.list",
              "[Default Applications]\naudio/mpeg=system.desktop;\n"
              "video/mp4=gone.desktop\nvideo/x-matroska=vendor-video.desktop\n");
    EXPECT_EQ(default_audio_player(), system);
    // The .mp4 player is not installed: the next extension decides.
    EXPECT_EQ(default_video_player(), video);

    xdg.write("config/mimeapps.list",
              "[Added Associations]\naudio/mpeg=gone.desktop;\n"
              "[Default Applications]\naudio/mpeg=chosen.desktop;\n");
    EXPECT_EQ(default_audio_player(), chosen);
    EXPECT_EQ(_progid_for_ext(".mp3"), (QStringList{"chosen.desktop", "system.desktop"}));

    // A chosen entry whose program is gone falls back to the system's choice.
    xdg.write("config/mimeapps.list", "[Default Applications]\naudio/mpeg=gone.desktop;missing.desktop\n");
    EXPECT_EQ(default_audio_player(), system);

    // A hidden entry counts as removed; the entry's own MIME registration is the last resort.
    xdg.write("share/applications/system.desktop", "[Desktop Entry]\nExec=" + system.toUtf8() + "\nHidden=true\n");
    xdg.write("share/applications/mimeinfo.cache", "[MIME Cache]\naudio/flac=chosen.desktop;\n");
    EXPECT_EQ(default_audio_player(), chosen);
    EXPECT_EQ(default_player_for({".wav", ".m4a"}), "");
}
