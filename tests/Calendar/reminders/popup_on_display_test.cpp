// The pop-up on a real X display: the test starts itself again under
// xvfb-run, where the children show a notification, check where it landed,
// save a screenshot, and type through it with real X key events.
#include "Calendar/core/config.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/reminders/popup_style.h"
#include "Calendar/reminders/reminder_popup.h"
#include "Calendar/reminders/reminder_sound_player.h"
#include "fake_media_port.h"
#include "support/required_tool.h"
#include "support/temp_data_dir.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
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

// Keys typed on the display as the pop-up shows (xdotool's, as a user's) go
// on into the window the user types in, which keeps the focus; the pop-up
// stays until a click on its button.
TEST(PopupOnDisplayTest, ChildTypingWindowKeepsTheFocus)
{
    if (qEnvironmentVariable(kShotVariable).isEmpty() || QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs inside the xvfb child only";
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        BRINDLE_SKIP_WITHOUT_TOOL("xdotool");

    test::TempDataDir data;
    Config config;
    test::FakeMediaPort media;
    ReminderSoundPlayer sound(config, media, [] { return true; });
    QWidget main_window;
    main_window.resize(400, 300);
    main_window.show();
    ReminderPopup popup(config, sound, [&main_window] { return &main_window; });
    QDialog host(&main_window);
    auto* line = new QLineEdit;
    (new QVBoxLayout(&host))->addWidget(line);
    int returns = 0;
    QObject::connect(line, &QLineEdit::returnPressed, [&returns] { ++returns; });
    host.show();
    host.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
    line->setFocus();

    bool typed = false;
    bool arrived = false;
    bool open_after_typing = false;
    bool focus_kept = false;
    bool done = false;
    const QDeadlineTimer bound(30000);
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        QDialog* shown = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(top); d && d != &host && d->isVisible())
                shown = d;
        if (!shown || !shown->windowHandle() || !shown->windowHandle()->isExposed())
            return;
        auto* ok = shown->findChild<QPushButton*>(QStringLiteral("ok_btn"));
        if (!typed) {
            typed = true;
            QProcess::execute(xdotool, {QStringLiteral("type"), QStringLiteral("x")});
            QProcess::execute(xdotool, {QStringLiteral("key"), QStringLiteral("Return")});
            return;
        }
        arrived = line->text() == QStringLiteral("x") && returns == 1;
        if (!arrived && !bound.hasExpired())
            return;
        open_after_typing = shown->isVisible();
        focus_kept = QGuiApplication::focusWindow() == host.windowHandle();
        driver.stop();
        const QPoint centre = ok->mapToGlobal(ok->rect().center());
        QProcess::execute(xdotool,
                          {QStringLiteral("mousemove"), QString::number(centre.x()), QString::number(centre.y()),
                           QStringLiteral("click"), QStringLiteral("1")});
    });
    driver.start();
    QTimer::singleShot(0, [&] {
        popup.show_bottom_right_message(QStringLiteral("提醒事项：开会\n时间：08:00:07"));
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 60000));
    EXPECT_TRUE(arrived) << line->text().toStdString() << " " << returns;
    EXPECT_TRUE(open_after_typing);
    EXPECT_TRUE(focus_kept);
    EXPECT_EQ(media.calls_, (QStringList{"stop", "stop"})); // the ring's stop, then the click's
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
                 QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=PopupOnDisplayTest.Child*")});
    ASSERT_TRUE(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 2 tests"))) << output.toStdString();
    EXPECT_TRUE(QFile::exists(shot));
}

} // namespace
