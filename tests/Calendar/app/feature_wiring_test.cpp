// The main window built with the program's own features: each menu entry,
// today-panel button and the notepad button opens its real window, and the
// window fills its style, hotkey and reminder ports itself.
#include "Calendar/app/app_hotkey_host.h"
#include "Calendar/app/app_reminder_services.h"
#include "Calendar/app/app_style_host.h"
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/brindle_cloud_port.h"
#include "Calendar/core/atomic_file.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/hotkeys/shortcut_settings_dialog.h"
#include "Calendar/reminders/reminder_checker.h"
#include "support/settled_saves.h"
#include "support/temp_data_dir.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>

namespace brindle {
namespace {

class FeatureWiringTest : public ::testing::Test {
protected:
    test::TempDataDir data_;
    QStringList opened_; // titles of the dialogs run, in order; each is closed at once
    std::unique_ptr<BrindleCalendarApp> window_;

    void SetUp() override
    {
        set_dialog_answer_hook([this](QDialog& dialog) {
            opened_ << dialog.windowTitle();
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                opened_.back() += QStringLiteral("|") + box->text();
            dialog.reject();
        });
        window_ = std::make_unique<BrindleCalendarApp>();
    }
    void TearDown() override
    {
        window_->close();
        window_.reset();
        set_dialog_answer_hook({});
        _wait_all_live_threads();
    }

    // Lets the window's deferral queue run what a click filed, until
    // something was opened (or a generous bound passed).
    void settle()
    {
        const QDeadlineTimer bound(5000);
        while (opened_.isEmpty() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    QString open_through(const std::function<void()>& trigger)
    {
        opened_.clear();
        trigger();
        settle();
        return opened_.isEmpty() ? QString() : opened_.first();
    }

    QPushButton* right_panel_button(const QString& text, int index)
    {
        QList<QPushButton*> found;
        for (QPushButton* b : window_->widgets().right_widget->findChildren<QPushButton*>()) {
            if (b->text() == text)
                found << b;
        }
        return index < found.size() ? found[index] : nullptr;
    }
};

TEST_F(FeatureWiringTest, WindowFillsItsOwnStyleHotkeyAndReminderPorts)
{
    ASSERT_NE(window_->style_host(), nullptr);
    ASSERT_NE(window_->hotkey_host(), nullptr);
    ASSERT_NE(window_->reminder_services(), nullptr);
    EXPECT_EQ(window_->features().styles.get(), static_cast<StylePort*>(window_->style_host()));
    EXPECT_EQ(window_->features().hotkeys.get(), static_cast<HotkeyPort*>(window_->hotkey_host()));
    EXPECT_EQ(window_->features().reminders.get(), static_cast<ReminderPort*>(window_->reminder_services()));
    // The checker runs from construction on.
    EXPECT_EQ(window_->reminder_services()->checker().check_interval_ms(), ReminderChecker::CHECK_INTERVAL_MS);
    // The clock wrote the status line.
    EXPECT_FALSE(window_->widgets().status_label->text().isEmpty());
}

TEST_F(FeatureWiringTest, SettingsMenuEntriesOpenTheRealWindows)
{
    const struct {
        QAction* action;
        QString title;
    } cases[] = {
        {window_->widgets().task_action, QStringLiteral("任务管理")},
        {window_->widgets().reminder_action, QStringLiteral("提醒管理")},
        {window_->widgets().festival_action, QStringLiteral("自定义节日管理")},
        {window_->widgets().style_action, QStringLiteral("样式设置")},
        {window_->widgets().shortcuts_settings_action, QStringLiteral("快捷键设置")},
    };
    for (const auto& c : cases) {
        ASSERT_NE(c.action, nullptr) << c.title.toStdString();
        EXPECT_EQ(open_through([&] { c.action->trigger(); }), c.title);
    }
}

TEST_F(FeatureWiringTest, TodayPanelButtonsOpenTheTaskAndReminderWindows)
{
    // Tasks block first, reminders block second.
    QPushButton* manage_tasks = right_panel_button(QStringLiteral(" 管理 "), 0);
    QPushButton* add_reminder = right_panel_button(QStringLiteral(" 新增 "), 1);
    QPushButton* manage_reminders = right_panel_button(QStringLiteral(" 管理 "), 1);
    ASSERT_TRUE(manage_tasks && add_reminder && manage_reminders);
    EXPECT_EQ(open_through([&] { manage_tasks->click(); }), QStringLiteral("任务管理"));
    EXPECT_EQ(open_through([&] { add_reminder->click(); }), QStringLiteral("新增提醒"));
    EXPECT_EQ(open_through([&] { manage_reminders->click(); }), QStringLiteral("提醒管理"));
}

TEST_F(FeatureWiringTest, AShortcutSaveFailureIsToldInABoxAndTheWindowKeepsItsWidth)
{
    window_->resize(1200, 700);
    window_->show();
    QCoreApplication::processEvents();
    const int width = window_->width();
    QStringList boxes;
    set_dialog_answer_hook([&](QDialog& dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
            boxes << box->windowTitle() + QStringLiteral("|") + box->text();
            box->buttons().first()->click();
            return;
        }
        opened_ << dialog.windowTitle();
        auto& shortcuts = static_cast<ShortcutSettingsDialog&>(dialog);
        shortcuts.editor("toggle_lock")->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Alt+K")));
        shortcuts.widgets().btn_ok->click();
    });
    _set_atomic_write_fault([](AtomicWriteStep step) { return step == AtomicWriteStep::rename ? EACCES : 0; });
    EXPECT_EQ(open_through([&] { window_->widgets().shortcuts_settings_action->trigger(); }),
              QStringLiteral("快捷键设置"));
    test::settle_saves(); // the box comes once the write has failed
    _set_atomic_write_fault({});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("设置未保存|「快捷键」的更改未能保存到 config.json：")))
        << boxes[0].toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(window_->width(), width);

    // Whatever the status line is given, it is cut at the window's edge
    // rather than widening the window.
    window_->widgets().status_label->setText(QString(300, QChar(0x5b57)));
    QCoreApplication::processEvents();
    EXPECT_EQ(window_->width(), width);
    // Nor does the least width the window asks for.
    EXPECT_LE(window_->minimumSizeHint().width(), width);
}

TEST_F(FeatureWiringTest, NotepadEntriesReachTheNotepadLoginGate)
{
    // Without a signed-in cloud account the notepad asks for the login
    // instead of reporting a missing feature.
    ASSERT_NE(window_->widgets().notepad_btn, nullptr);
    for (const auto& trigger : {std::function<void()>([&] { window_->widgets().notepad_btn->click(); }),
                                std::function<void()>([&] { window_->widgets().notepad_action->trigger(); })}) {
        const QString shown = open_through(trigger);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("需要登录|"))) << shown.toStdString();
    }
}

TEST_F(FeatureWiringTest, CloudCentreEntriesWithoutTheModuleSaySo)
{
    // Without the cloud module the box says so (the test below covers the
    // window with the module loaded).
    const QString shown = open_through([&] { window_->widgets().member_action->trigger(); });
    EXPECT_EQ(shown, QStringLiteral("提示|云端模块未加载（brindle_cloud 缺失或导入失败）。"));
}

TEST_F(FeatureWiringTest, CloudCentreWithTheModuleLoadedReachesTheDevicesDialog)
{
    window_->close();
    window_.reset();
    AppFeatures features = make_app_features();
    features.cloud = make_brindle_cloud_port();
    window_ = std::make_unique<BrindleCalendarApp>(std::move(features));
    // Nobody is logged in: the hidden account centre's devices entry says so.
    const QString shown = open_through([&] { window_->widgets().device_action->trigger(); });
    EXPECT_EQ(shown, QStringLiteral("提示|请先登录后再管理设备。"));
}

} // namespace
} // namespace brindle
