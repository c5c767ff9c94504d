#include "Calendar/reminders/auto_start_setting.h"
#include "support/required_tool.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace brindle;

namespace {

class AutoStartTest : public ::testing::Test {
protected:
    QTemporaryDir config_home_;
    QByteArray saved_ = qgetenv("XDG_CONFIG_HOME");

    void SetUp() override { qputenv("XDG_CONFIG_HOME", config_home_.path().toUtf8()); }
    void TearDown() override
    {
        if (saved_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", saved_);
    }

    static void expect_valid_entry(const QString& path)
    {
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (validator.isEmpty())
            BRINDLE_SKIP_WITHOUT_TOOL("desktop-file-validate");
        QProcess p;
        p.start(validator, {path});
        ASSERT_TRUE(p.waitForFinished(10000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardOutput().toStdString() << p.readAllStandardError().toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().trimmed().isEmpty());
    }
};

TEST_F(AutoStartTest, OnOffOnWritesAndRemovesAValidEntry)
{
    AutoStartSetting setting(
        XdgAutostart(QStringLiteral("BrindleCalendar"), QStringLiteral("/opt/brindle/BrindleCalendar")));
    const QString entry = config_home_.path() + QStringLiteral("/autostart/BrindleCalendar.desktop");
    QLabel status;
    EXPECT_FALSE(setting.check_auto_start_status());

    setting.on_auto_start_toggled(true, &status);
    EXPECT_TRUE(setting.check_auto_start_status());
    EXPECT_EQ(status.text(), QStringLiteral("已开启开机自动启动"));
    expect_valid_entry(entry);
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\nExec=\"/opt/brindle/BrindleCalendar\"\n"));
    file.close();

    setting.on_auto_start_toggled(false, &status);
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_EQ(status.text(), QStringLiteral("已关闭开机自动启动"));
    // Switching off again with nothing there is no error.
    setting.on_auto_start_toggled(false, &status);
    EXPECT_EQ(status.text(), QStringLiteral("已关闭开机自动启动"));

    setting.on_auto_start_toggled(true, &status);
    EXPECT_TRUE(setting.check_auto_start_status());
    expect_valid_entry(entry);
}

TEST_F(AutoStartTest, AnyEntryCountsAsOnAndSwitchingOnRepairsIt)
{
    QDir().mkpath(config_home_.path() + QStringLiteral("/autostart"));
    const QString entry = config_home_.path() + QStringLiteral("/autostart/BrindleCalendar.desktop");
    QFile old(entry);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("[Desktop Entry]\nType=Application\nName=BrindleCalendar\nExec=/old/place\n");
    old.close();
    AutoStartSetting setting(XdgAutostart(QStringLiteral("BrindleCalendar"), QStringLiteral("/new/place")));
    EXPECT_TRUE(setting.check_auto_start_status());
    EXPECT_TRUE(setting.set_auto_start(true));
    QFile now(entry);
    ASSERT_TRUE(now.open(QIODevice::ReadOnly));
    EXPECT_TRUE(now.readAll().contains("Exec=\"/new/place\""));
}

TEST_F(AutoStartTest, ProgramPathsWithSpecialCharactersStayValid)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/my apps/Brindle", R"("/opt/my apps/Brindle")"},
        {"/opt/a$b/c`d/e\"f", R"("/opt/a\\$b/c\\`d/e\\"f")"},
        {"/opt/back\\slash", R"("/opt/back\\\\slash")"},
        {"/opt/100%/x", R"("/opt/100%%/x")"},
    };
    for (const auto& [path, exec] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(XdgAutostart::quote_exec_argument(QString::fromUtf8(path)), QString::fromUtf8(exec));
        XdgAutostart entry(QStringLiteral("BrindleCalendar"), QString::fromUtf8(path));
        ASSERT_TRUE(entry.enable());
        expect_valid_entry(entry.entry_path());
    }
    EXPECT_THROW(XdgAutostart::quote_exec_argument(QStringLiteral("/opt/line\nbreak")), std::invalid_argument);
    EXPECT_FALSE(XdgAutostart(QStringLiteral("BrindleCalendar"), QStringLiteral("/a\nb")).enable());
}

TEST_F(AutoStartTest, FailedWriteIsReportedAndTheControlGoesBack)
{
    // A folder in the entry's place cannot be replaced, for root neither.
    const QString dir = config_home_.path() + QStringLiteral("/autostart");
    QDir().mkpath(dir + QStringLiteral("/BrindleCalendar.desktop"));

    AutoStartSetting setting(XdgAutostart(QStringLiteral("BrindleCalendar"), QStringLiteral("/opt/brindle/x")));
    QLabel status;
    QCheckBox box;
    box.setChecked(true); // the user's click
    int toggles = 0;
    QObject::connect(&box, &QCheckBox::toggled, [&] { ++toggles; });
    testing::internal::CaptureStdout();
    setting.on_auto_start_toggled(true, &status, &box);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("设置开机自启动失败: "), std::string::npos);
    EXPECT_TRUE(status.text().startsWith(QStringLiteral("设置开机自启动失败")));
    EXPECT_FALSE(box.isChecked());
    EXPECT_EQ(toggles, 0); // put back without a second round
    EXPECT_FALSE(setting.check_auto_start_status());
}

TEST_F(AutoStartTest, FolderThatCannotBeMadeIsAFailure)
{
    // A file where the folder belongs fails for root too.
    QFile blocker(config_home_.path() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    AutoStartSetting setting(XdgAutostart(QStringLiteral("BrindleCalendar"), QStringLiteral("/opt/brindle/x")));
    QLabel status;
    QAction action(QStringLiteral("开机自动启动"));
    action.setCheckable(true);
    action.setChecked(true);
    setting.on_auto_start_toggled(true, &status, &action);
    EXPECT_FALSE(action.isChecked());
    EXPECT_TRUE(status.text().startsWith(QStringLiteral("设置开机自启动失败")));
}

} // namespace
