// The pop-up on a real X display: the test starts itself again under
// xvfb-run, where the child shows a notification, checks where it landed and
// saves a screenshot.
#include "Calendar/core/config.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/reminders/popup_style.h"
#include "Calendar/reminders/reminder_popup.h"
#include "Calendar/reminders/reminder_sound_player.h"
#include "fake_media_port.h"
#include "support/required_tool.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace brindle;

namespace {

constexpr const char* kShotVariable = "BRINDLE_POPUP_SCREENSHOT";

TEST(PopupOnDisplayTest, ChildShowsThePopupAtTheBottomRight)
{
    const QString shot = qEnvironmentVariable(kShotVariable);
    if (shot.isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs inside the xvfb child only";

    test::TempDataDir data;
    Config config;
    test::FakeMediaPort media;
    ReminderSoundPlayer sound(config, media, [] { return true; });
    ReminderPopup popup(config, sound, [] { return nullptr; });

    QRect frame;
    QRect available;
    QImage screen_image;
    set_dialog_answer_hook([&](QDialog& dialog) {
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // Placed and painted once the display server shows the button's orange.
        (void)QTest::qWaitFor(
            [&] {
                frame = dialog.frameGeometry();
                available = dialog.screen()->availableGeometry();
                screen_image = dialog.screen()->grabWindow(0).toImage();
                return screen_image.pixelColor(frame.center().x() - 52, frame.bottom() - 25 - 20).name()
                    == QStringLiteral("#ff9800");
            },
            10000);
        dialog.findChild<QPushButton*>(QStringLiteral("ok_btn"))->click();
    });
    popup.show_bottom_right_message(QStringLiteral("提醒事项：开会\n时间：08:00:07"));
    set_dialog_answer_hook({});

    ASSERT_FALSE(screen_image.isNull());
    ASSERT_TRUE(screen_image.save(shot));
    EXPECT_EQ(frame.size(), QSize(500, 300));
    EXPECT_EQ(frame.topLeft(), popup_position(available, 500, 300));
    EXPECT_TRUE(available.contains(frame));
    // Left margin of the panel, clear of text: the panel's dark grey.
    const QColor panel = screen_image.pixelColor(frame.x() + 8, frame.y() + frame.height() / 2);
    EXPECT_LE(std::abs(panel.red() - 45), 8) << panel.name().toStdString();
    // The button's orange, left of its caption.
    const QColor button = screen_image.pixelColor(frame.center().x() - 52, frame.bottom() - 25 - 20);
    EXPECT_EQ(button.name(), QStringLiteral("#ff9800"));
    EXPECT_EQ(media.calls_, (QStringList{"stop", "stop"}));
}

TEST(PopupOnDisplayTest, UnderXvfb)
{
    if (!qEnvironmentVariableIsEmpty(kShotVariable))
        GTEST_SKIP() << "this is the child";
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty())
        BRINDLE_SKIP_WITHOUT_TOOL("xvfb-run");
    QTemporaryDir dir;
    const QString shot =
        qEnvironmentVariable("BRINDLE_KEEP_POPUP_SCREENSHOT", dir.filePath(QStringLiteral("popup.png")));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kShotVariable), shot);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(xvfb,
                {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
                 QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=PopupOnDisplayTest.ChildShowsThePopupAtTheBottomRight")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    EXPECT_TRUE(QFile::exists(shot));
}

} // namespace
