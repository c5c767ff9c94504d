// Every window and dialog of the program, opened the way a user opens it on
// a 1366×768 screen, lies inside the screen's available area with every
// button of it within reach. Runs in the ctest entry calendar_app_1366x768,
// whose offscreen screen has that size; on another screen size it is skipped.
#include "brindle_cloud/cloud_fixture.h"
#include "brindle_cloud/fake_cloud_service.h"

#include "Calendar/app/app_event_filter.h"
#include "Calendar/app/brindle_calendar_app.h"
#include "Calendar/app/brindle_cloud_port.h"
#include "Calendar/app/cloud_transfer_busy_box.h"
#include "Calendar/app/tip_window.h"
#include "Calendar/core/live_threads.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/widgets/screen_fit.h"
#include "brindle_cloud/account_ops.h"
#include "window_clicks.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QScreen>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace brindle {
namespace {

using test::FakeCloudService;

const QSize kScreen(1366, 768);

// Why `window` does not fit its screen, or empty when it does.
QString misfit(QWidget* window)
{
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    const auto text = [](const QRect& r) {
        return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    if (!area.contains(frame))
        return QStringLiteral("frame %1 outside %2").arg(text(frame), text(area));
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->window() != window)
            continue;
        // A button inside a scrolling area is reached by scrolling it.
        bool scrolled = false;
        for (QWidget* up = button->parentWidget(); up && up != window; up = up->parentWidget())
            scrolled = scrolled || qobject_cast<QAbstractScrollArea*>(up);
        const QRect at(button->mapToGlobal(QPoint(0, 0)), button->size());
        if (!scrolled && !area.contains(at))
            return QStringLiteral("button 「%1」 at %2 outside %3").arg(button->text(), text(at), text(area));
    }
    return {};
}

QPushButton* button_in(QWidget* root, const QString& text)
{
    for (QPushButton* b : root->findChildren<QPushButton*>()) {
        if (b->text().trimmed() == text)
            return b;
    }
    return nullptr;
}

class WindowsFitTheScreen : public test::CloudFixture {
protected:
    void SetUp() override
    {
        if (QGuiApplication::primaryScreen()->availableGeometry().size() != kScreen)
            GTEST_SKIP() << "runs on a 1366×768 screen (ctest entry calendar_app_1366x768)";
        CloudFixture::SetUp();
        qApp->installEventFilter(&fit_); // as the program's start-up does
        set_dialog_answer_hook([this](QDialog& dialog) { answer(dialog); });
        AppFeatures features = make_app_features();
        features.cloud = make_brindle_cloud_port();
        window_ = std::make_unique<BrindleCalendarApp>(std::move(features));
        window_->show();
        QApplication::processEvents();
        check(window_.get());
    }
    void TearDown() override
    {
        if (window_) {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w != window_.get() && w->isVisible())
                    w->close();
            }
            window_->close();
            window_.reset();
            _wait_all_live_threads();
            set_dialog_answer_hook({});
            CloudFixture::TearDown();
        }
    }

    // Each modal dialog: shown as its run would show it, checked, handed to
    // the script for its title (to open what it opens), then closed.
    void answer(QDialog& dialog)
    {
        dialog.show();
        QApplication::processEvents();
        check(&dialog);
        const QString title = dialog.windowTitle();
        if (const auto it = inside_.find(title); it != inside_.end()) {
            const auto script = it->second;
            inside_.erase(it); // once: a dialog reopened by its script is only checked
            script(dialog);
        }
        if (dialog.isVisible())
            dialog.reject();
    }

    void check(QWidget* window)
    {
        const QString title = window->windowTitle().isEmpty() ? QString::fromLatin1(window->metaObject()->className())
                                                              : window->windowTitle();
        checked_.insert(title);
        checked_.insert(QString::fromLatin1(window->metaObject()->className()));
        const QString why = misfit(window);
        EXPECT_TRUE(why.isEmpty()) << title.toStdString() << ": " << why.toStdString();
    }

    // Runs what `trigger` files until `title` has been checked (bounded).
    void open(const QString& title, const std::function<void()>& trigger)
    {
        SCOPED_TRACE(title.toStdString());
        trigger();
        settle_until([&] { return checked_.count(title) > 0 || shown_window(title); });
        if (QWidget* w = shown_window(title))
            check(w);
        EXPECT_EQ(checked_.count(title), 1u) << "never opened";
    }

    // A window shown outside the modal runs (the notepad's windows).
    static QWidget* shown_window(const QString& title)
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->windowTitle() == title)
                return w;
        }
        return nullptr;
    }

    static void settle_until(const std::function<bool()>& done, int ms = 10000)
    {
        const QDeadlineTimer bound(ms);
        while (!done() && !bound.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Clicks the button `text` of `dialog` and waits until `title` was checked.
    void open_from(QWidget& dialog, const QString& text, const QString& title)
    {
        QPushButton* b = button_in(&dialog, text);
        ASSERT_NE(b, nullptr) << text.toStdString();
        open(title, [b] { b->click(); });
    }

    ScreenFit fit_;
    FakeCloudService service_;
    std::unique_ptr<BrindleCalendarApp> window_;
    std::set<QString> checked_;
    std::map<QString, std::function<void(QDialog&)>> inside_;
};

TEST_F(WindowsFitTheScreen, TheMainWindowAndTheSettingsMenuWindows)
{
    EXPECT_EQ(checked_.count(window_->windowTitle()), 1u);
    const WindowWidgets& ui = window_->widgets();
    inside_[QStringLiteral("任务管理")] = [this](QDialog& d) {
        open_from(d, QStringLiteral("新增"), QStringLiteral("新增任务"));
        open_from(d, QStringLiteral("查看历史"), QStringLiteral("移入历史"));
    };
    inside_[QStringLiteral("提醒管理")] = [this](QDialog& d) {
        open_from(d, QStringLiteral("新增"), QStringLiteral("新增提醒"));
    };
    inside_[QStringLiteral("自定义节日管理")] = [this](QDialog& d) {
        open_from(d, QStringLiteral("新增"), QStringLiteral("新增节日"));
        open_from(d, QStringLiteral("设置"), QStringLiteral("法定假日更新设置"));
    };
    inside_[QStringLiteral("样式设置")] = [this](QDialog& d) {
        auto* tabs = d.findChild<QTabWidget*>();
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QApplication::processEvents();
            check(&d);
        }
        tabs->setCurrentIndex(1);
        QPushButton* colour = d.findChild<QPushButton*>(QStringLiteral("bg_btn"));
        open(QStringLiteral("QColorDialog"), [colour] { colour->click(); });
        tabs->setCurrentIndex(0);
        open_from(d, QStringLiteral("保存当前为皮肤"), QStringLiteral("保存当前皮肤"));
        tabs->setCurrentIndex(tabs->count() - 1);
        open_from(d, QStringLiteral("预览弹窗"), QStringLiteral("QDialog")); // the reminder pop-up has no title
    };
    open(QStringLiteral("任务管理"), [&] { ui.task_action->trigger(); });
    open(QStringLiteral("提醒管理"), [&] { ui.reminder_action->trigger(); });
    open(QStringLiteral("自定义节日管理"), [&] { ui.festival_action->trigger(); });
    open(QStringLiteral("样式设置"), [&] { ui.style_action->trigger(); });
    open(QStringLiteral("快捷键设置"), [&] { ui.shortcuts_settings_action->trigger(); });
}

TEST_F(WindowsFitTheScreen, TheTodayPanelAndTheTimetable)
{
    const WindowWidgets& ui = window_->widgets();
    QList<QPushButton*> adds;
    for (QPushButton* b : ui.right_widget->findChildren<QPushButton*>()) {
        if (b->text().trimmed() == QStringLiteral("新增"))
            adds << b;
    }
    ASSERT_EQ(adds.size(), 2);
    open(QStringLiteral("新增任务"), [&] { adds[0]->click(); });
    open(QStringLiteral("新增提醒"), [&] { adds[1]->click(); });
    // 课表设置 asks for 1460 × 620.
    ui.schedule_mode_btn->click();
    open(QStringLiteral("课表设置"), [&] { ui.schedule_settings_btn->click(); });
}

TEST_F(WindowsFitTheScreen, TheNotepadAndTheCloudWindows)
{
    cloud::register_member(QStringLiteral("alice"), QStringLiteral("password1"));
    window_->features().styles->apply_styles();
    const WindowWidgets& ui = window_->widgets();
    open(QStringLiteral("会员中心"), [&] { ui.member_action->trigger(); });
    open(QStringLiteral("设备管理"), [&] { ui.device_action->trigger(); });
    open(QStringLiteral("云空间管理"), [&] { ui.cloud_storage_action->trigger(); });
    open(QStringLiteral("留言交流"), [&] { ui.msg_action->trigger(); });
    open(QStringLiteral("使用教程"), [&] { ui.tutorial_action->trigger(); });
    open(QStringLiteral("检查更新"), [&] { ui.update_action->trigger(); });

    open(QStringLiteral("记事本管理"), [&] { ui.notepad_btn->click(); });
    QWidget* manager = shown_window(QStringLiteral("记事本管理"));
    ASSERT_NE(manager, nullptr);
    // The editor asks for 1000 × 800.
    open_from(*manager, QStringLiteral("添加"), QStringLiteral("添加记事"));
    QWidget* editor = shown_window(QStringLiteral("添加记事"));
    ASSERT_NE(editor, nullptr);
    open_from(*editor, QStringLiteral("查找"), QStringLiteral("查找"));
    open_from(*editor, QStringLiteral("替换"), QStringLiteral("替换"));
    editor->findChild<QLineEdit*>()->setText(QStringLiteral("一条记事"));
    button_in(editor, QStringLiteral("确定"))->click();
    settle_until([&] { return !shown_window(QStringLiteral("添加记事")); });
    auto* table = manager->findChild<QTableView*>();
    settle_until([&] { return table->model()->rowCount() == 1; });
    ASSERT_EQ(table->model()->rowCount(), 1);
    table->selectRow(0);
    open_from(*manager, QStringLiteral("加密"), QStringLiteral("设置记事密码"));
    // A message box of the notepad.
    table->setCurrentIndex(QModelIndex());
    open_from(*manager, QStringLiteral("加密"), QStringLiteral("提示"));
}

TEST_F(WindowsFitTheScreen, TheToolPagesWindowsAndTheSmallOnes)
{
    test::click_tool_tab(*window_, 1); // 文件搜索
    QWidget* search = test::built_tool_page(*window_, 1);
    ASSERT_NE(search, nullptr);
    QPushButton* search_settings = nullptr;
    for (QPushButton* b : window_->findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("设置") && b->isVisibleTo(window_.get()))
            search_settings = b;
    }
    ASSERT_NE(search_settings, nullptr);
    open(QStringLiteral("文件搜索设置"), [&] { search_settings->click(); });

    test::click_tool_tab(*window_, 2); // 股票行情
    QWidget* market = test::built_tool_page(*window_, 2);
    ASSERT_NE(market, nullptr);
    open_from(*market, QStringLiteral("设置"), QStringLiteral("Market 设置"));

    // The transfer box, as a backup shows it over the window.
    auto* busy = new CloudTransferBusyBox(window_.get(), true, QStringLiteral("任务"));
    busy->show();
    QApplication::processEvents();
    check(busy);
    busy->deleteLater();

    // The one tooltip window, asked for at the screen's far corner.
    TipWindow tip;
    tip.show_at(QString(400, QChar(0x5b57)), QPoint(kScreen.width() - 2, kScreen.height() - 2));
    QApplication::processEvents();
    check(&tip);
}

} // namespace
} // namespace brindle
