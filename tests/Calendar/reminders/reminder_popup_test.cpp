#include "Calendar/core/config.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/widgets/widget_style_sheet.h"
#include "Calendar/reminders/popup_style.h"
#include "Calendar/reminders/reminder_popup.h"
#include "Calendar/reminders/reminder_sound_player.h"
#include "fake_media_port.h"
#include "support/temp_data_dir.h"

#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

using namespace brindle;

namespace {

class ReminderPopupTest : public ::testing::Test {
protected:
    test::TempDataDir data_;
    Config config_;
    test::FakeMediaPort media_;
    ReminderSoundPlayer sound_{config_, media_, [] { return true; }};
    ReminderPopup popup_{config_, sound_, [] { return nullptr; }};

    std::unique_ptr<QDialog> build(const QString& message, bool is_countdown = false)
    {
        return std::unique_ptr<QDialog>(popup_.build_popup(message, is_countdown));
    }

    // Runs `show` and returns the icon and message of the pop-up it opened.
    QStringList run_and_close(const std::function<void()>& show)
    {
        QStringList seen;
        set_dialog_answer_hook([&](QDialog& dialog) {
            seen << dialog.findChild<QLabel*>(QStringLiteral("icon_label"))->text()
                 << dialog.findChild<QLabel*>(QStringLiteral("msg_label"))->text();
            dialog.findChild<QPushButton*>(QStringLiteral("ok_btn"))->click();
        });
        show();
        set_dialog_answer_hook({});
        return seen;
    }
};

TEST_F(ReminderPopupTest, DefaultsBuildThePanelAsDescribed)
{
    auto dialog = build(QStringLiteral("提醒事项：开会\n时间：08:00:07"));
    EXPECT_EQ(dialog->size(), QSize(500, 300));
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    const Qt::WindowFlags flags = dialog->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(dialog->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_TRUE(dialog->windowTitle().isEmpty());

    auto* container = dialog->findChild<QWidget*>(QStringLiteral("container"));
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->geometry(), QRect(0, 0, 500, 300));
    EXPECT_TRUE(container->styleSheet().contains("background-color: rgba(45, 45, 45, 230)"));
    EXPECT_TRUE(container->styleSheet().contains("border-radius: 12px;"));

    auto* icon = dialog->findChild<QLabel*>(QStringLiteral("icon_label"));
    EXPECT_EQ(icon->text(), QStringLiteral("🔔"));
    EXPECT_EQ(icon->styleSheet(), _tooltip_safe_sheet("font-size: 48px; background-color: transparent;"));

    auto* rule = dialog->findChild<QFrame*>(QStringLiteral("rule"));
    EXPECT_EQ(rule->frameShape(), QFrame::HLine);
    EXPECT_TRUE(rule->styleSheet().contains("background-color: #ff9800; max-height: 2px;"));

    auto* msg = dialog->findChild<QLabel*>(QStringLiteral("msg_label"));
    EXPECT_EQ(msg->font().family(), QStringLiteral("Microsoft YaHei"));
    EXPECT_EQ(msg->font().pointSize(), 16);
    EXPECT_FALSE(msg->font().bold());
    EXPECT_TRUE(msg->styleSheet().contains("color: rgba(240, 240, 240, 255); background-color: transparent;"));
    EXPECT_TRUE(msg->wordWrap());
    EXPECT_EQ(msg->alignment(), Qt::AlignHCenter | Qt::AlignTop);
    EXPECT_EQ(msg->text(), QStringLiteral("提醒事项：开会\n时间：08:00:07")); // short texts stay as they are

    auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("ok_btn"));
    EXPECT_EQ(ok->text(), QStringLiteral("知道了"));
    for (const char* rule_text :
         {"min-width: 120px;", "background-color: #ff9800;", "color: #2d2d2d;",
          "QPushButton:hover { background-color: #ffb74d; }", "QPushButton:pressed { background-color: #f57c00; }"})
        EXPECT_TRUE(ok->styleSheet().contains(rule_text)) << rule_text;
}

TEST_F(ReminderPopupTest, LongTitleWrapsAndIsCutInsideItsAreaAndTheTimeStays)
{
    for (const QString& title :
         {QString(400, QLatin1Char('W')), QString(300, QChar(0x4F1A)), QStringLiteral("word ").repeated(80)}) {
        auto dialog = build(QStringLiteral("提醒事项：") + title + QStringLiteral("\n时间：08:00:07"));
        dialog->show();
        auto* msg = dialog->findChild<QLabel*>(QStringLiteral("msg_label"));
        const QRect area = msg->contentsRect();
        const QStringList rows = msg->text().split(QLatin1Char('\n'));
        ASSERT_GE(rows.size(), 2);
        EXPECT_EQ(rows.last(), QStringLiteral("时间：08:00:07"));
        EXPECT_TRUE(rows[rows.size() - 2].endsWith(QChar(0x2026))) << rows[rows.size() - 2].toStdString();
        const QFontMetrics metrics(msg->font());
        EXPECT_LE(
            metrics.boundingRect(QRect(0, 0, area.width(), 10000), Qt::AlignHCenter | Qt::TextWordWrap, msg->text())
                .height(),
            area.height());
        for (const QString& row : rows)
            EXPECT_LE(metrics.horizontalAdvance(row), area.width()) << row.toStdString();
        // The label stays inside the panel, above the button.
        const QWidget* ok = dialog->findChild<QPushButton*>(QStringLiteral("ok_btn"));
        EXPECT_LE(msg->geometry().bottom(), ok->mapTo(msg->parentWidget(), QPoint(0, 0)).y());
    }
}

TEST_F(ReminderPopupTest, SettingsShapeThePanel)
{
    config_.put("popup_height", 310);
    config_.put("popup_bg_alpha", 128);
    config_.put("popup_font_weight", "Bold"); // only "bold" makes it bold
    auto dialog = build(QStringLiteral("x"));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("icon_label"))->styleSheet().startsWith("font-size: 49px;"));
    EXPECT_TRUE(
        dialog->findChild<QWidget*>(QStringLiteral("container"))->styleSheet().contains("rgba(45, 45, 45, 128)"));
    EXPECT_FALSE(dialog->findChild<QLabel*>(QStringLiteral("msg_label"))->font().bold());

    config_.put("popup_font_weight", "bold");
    EXPECT_TRUE(build(QStringLiteral("x"))->findChild<QLabel*>(QStringLiteral("msg_label"))->font().bold());
}

TEST_F(ReminderPopupTest, UnusableSettingsGiveTheDefaultLook)
{
    config_.put("popup_width", "wide");
    config_.put("popup_height", -5);
    config_.put("popup_bg_alpha", "lots");
    config_.put("popup_bg_color", 12);
    config_.put("popup_font_size", Json::array());
    auto dialog = build(QStringLiteral("x"));
    EXPECT_EQ(dialog->size(), QSize(500, 300));
    EXPECT_TRUE(
        dialog->findChild<QWidget*>(QStringLiteral("container"))->styleSheet().contains("rgba(45, 45, 45, 230)"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("msg_label"))->font().pointSize(), 16);
}

TEST(PopupGeometryTest, IconSizeAndPlacement)
{
    EXPECT_EQ(popup_icon_px(300), 48);
    EXPECT_EQ(popup_icon_px(310), 49);
    EXPECT_EQ(popup_icon_px(200), 32);

    EXPECT_EQ(popup_position(QRect(0, 0, 1920, 1040), 500, 300), QPoint(1390, 660));
    EXPECT_EQ(popup_position(QRect(0, 0, 800, 600), 500, 300), QPoint(270, 220));
    // A panel at the top or left moves the area's origin; the pop-up follows.
    EXPECT_EQ(popup_position(QRect(0, 40, 1920, 1040), 500, 300), QPoint(1390, 700));
    EXPECT_EQ(popup_position(QRect(1920, 0, 1280, 1024), 500, 300), QPoint(2670, 644));
    // Larger than the area: pinned to its top-left corner, never outside.
    EXPECT_EQ(popup_position(QRect(100, 50, 400, 300), 500, 300), QPoint(100, 50));
}

TEST_F(ReminderPopupTest, PlacedInsideTheAvailableAreaOfItsScreen)
{
    auto dialog = build(QStringLiteral("x"));
    const QRect area = dialog->screen()->availableGeometry();
    EXPECT_EQ(dialog->pos(), popup_position(area, 500, 300));
}

TEST_F(ReminderPopupTest, SoundChoiceFollowsTheWordsInOrder)
{
    const std::pair<const char*, const char*> cases[] = {
        {"主人，倒计时时间到啦！", "countdown"},        {"任务：买菜\n时间：08:00:00", "task"},
        {"提醒事项：开会\n时间：08:00:00", "reminder"}, {"提醒事项：主人生日\n时间：08:00:00", "countdown"},
        {"提醒事项：任务清单\n时间：08:00:00", "task"}, {"别的", ""},
    };
    for (const auto& [message, type] : cases)
        EXPECT_EQ(ReminderPopup::sound_type_for(QString::fromUtf8(message)), QString::fromLatin1(type)) << message;
}

TEST_F(ReminderPopupTest, NotificationRingsFirstAndAlwaysShowsTheClock)
{
    const QStringList seen = run_and_close([&] { popup_.show_bottom_right_message(QStringLiteral("提醒事项：开会")); });
    EXPECT_EQ(seen, (QStringList{QStringLiteral("⏰"), QStringLiteral("提醒事项：开会")}));
    // ring: stop (the attention sound needs no player); button: stop
    EXPECT_EQ(media_.calls_, (QStringList{"stop", "stop"}));
}

TEST_F(ReminderPopupTest, PreviewHasNoSoundButItsButtonStillStopsOne)
{
    const QStringList seen = run_and_close([&] { popup_.show_preview_popup(); });
    EXPECT_EQ(
        seen,
        (QStringList{QStringLiteral("🔔"), QStringLiteral("这是提醒弹窗的预览效果\n可以查看字体、背景和大小设置")}));
    EXPECT_EQ(media_.calls_, QStringList{"stop"});
}

TEST_F(ReminderPopupTest, KeysReachingThePopupNeverAnswerIt)
{
    // Nobody was typing anywhere, so there is no window to pass them to: the
    // keys are dropped, the pop-up stays until its button is clicked, and the
    // sound is left alone.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        bool finished_by_keys = false;
        QStringList calls_after_keys;
        set_dialog_answer_hook([&](QDialog& dialog) {
            QObject::connect(&dialog, &QDialog::finished, [&finished_by_keys] { finished_by_keys = true; });
            auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("ok_btn"));
            QTest::keyClick(&dialog, key);
            calls_after_keys = media_.calls_;
            const bool keys_answered = finished_by_keys;
            ok->click();
            finished_by_keys = keys_answered;
        });
        media_.calls_.clear();
        popup_.show_topmost_message(QStringLiteral("提示"), QStringLiteral("倒计时结束"));
        set_dialog_answer_hook({});
        EXPECT_FALSE(finished_by_keys) << key;
        EXPECT_TRUE(calls_after_keys.isEmpty()) << key;
        EXPECT_EQ(media_.calls_, QStringList{"stop"}) << key; // the click stopped it
    }
}

// The user types a line and Return again and again, into whatever window has
// the focus, while a reminder pops up over a window of the program: a time
// box, a note, or a box in a modal dialog.
TEST_F(ReminderPopupTest, TypingAcrossItsAppearanceGoesOnInTheUsersWindowUntilItIsClicked)
{
    struct Case {
        const char* name;
        bool multi_line;
        bool modal;
    };
    for (const Case& c : {Case{"time box", false, false}, Case{"note", true, false}, Case{"modal box", false, true}}) {
        SCOPED_TRACE(c.name);
        QWidget main_window;
        main_window.resize(400, 300);
        main_window.show();
        ReminderPopup popup(config_, sound_, [&main_window] { return &main_window; });

        QDialog host(&main_window);
        auto* layout = new QVBoxLayout(&host);
        auto* line = new QLineEdit;
        auto* note = new QPlainTextEdit;
        QWidget* field = c.multi_line ? static_cast<QWidget*>(note) : line;
        layout->addWidget(line);
        layout->addWidget(note);
        int returns = 0;
        QObject::connect(line, &QLineEdit::returnPressed, [&returns] { ++returns; });
        if (c.modal)
            host.setWindowModality(Qt::ApplicationModal);
        host.show();
        host.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        field->setFocus();

        QString expected;
        int lines = 0;
        int typed_while_open = 0;
        bool open_until_clicked = false;
        QStringList sound_before_click;
        bool done = false;
        QTimer typist;
        typist.setInterval(2);
        QObject::connect(&typist, &QTimer::timeout, [&] {
            const QString text = QStringLiteral("L%1").arg(++lines);
            for (const QChar ch : text)
                QTest::keyClick(QGuiApplication::focusWindow(), ch.toLatin1());
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Return);
            expected += text + (c.multi_line ? QStringLiteral("\n") : QString());
            if (lines == 3)
                QTimer::singleShot(0, [&] {
                    popup.show_bottom_right_message(QStringLiteral("提醒事项：开会\n时间：08:00:07"));
                    done = true;
                });
            QWidget* shown = nullptr;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* button = top->findChild<QPushButton*>(QStringLiteral("ok_btn"));
                if (top->isVisible() && button && button->window() == top)
                    shown = top;
            }
            if (!shown || ++typed_while_open < 12)
                return;
            open_until_clicked = true;
            sound_before_click = media_.calls_;
            auto* ok = shown->findChild<QPushButton*>(QStringLiteral("ok_btn"));
            QTest::mouseClick(shown->windowHandle(), Qt::LeftButton, {}, ok->mapTo(shown, ok->rect().center()));
            typist.stop();
        });
        media_.calls_.clear();
        typist.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        typist.stop();

        EXPECT_TRUE(open_until_clicked);
        EXPECT_EQ(sound_before_click, QStringList{"stop"}); // the ring's own stop; no key silenced it
        EXPECT_EQ(media_.calls_, (QStringList{"stop", "stop"}));
        EXPECT_EQ(c.multi_line ? note->toPlainText() : line->text(), expected);
        if (!c.multi_line)
            EXPECT_EQ(returns, lines);
        EXPECT_EQ(QApplication::activeWindow(), &host);
        EXPECT_EQ(QApplication::focusWidget(), field);
    }
}

} // namespace
