#include "Calendar/hotkeys/shortcut_bindings.h"

#include "Calendar/hotkeys/dbl_ctrl_filter.h"
#include "Calendar/hotkeys/dbl_ctrl_hook.h"
#include "Calendar/hotkeys/global_hotkeys.h"
#include "Calendar/hotkeys/hotkey_actions.h"
#include "Calendar/hotkeys/unclaimed_esc_filter.h"
#include "fake_hotkey_host.h"
#include "support/fake_hotkey_backend.h"
#include "support/fake_raw_key_feed.h"
#include "platform/window_foreground.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QLayout>
#include <QDialog>
#include <QShortcut>
#include <QTest>

#include <gtest/gtest.h>

namespace brindle {
namespace {

constexpr unsigned kCtrlModifier = GlobalHotkeys::MOD_CONTROL;
constexpr unsigned ALT = GlobalHotkeys::MOD_ALT;

class RecordingForeground : public WindowForeground {
public:
    void bring_to_front(quintptr, bool restore) override { calls.push_back(restore); }
    std::vector<bool> calls;
};

class BindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host = std::make_unique<test::FakeHotkeyHost>();
        backend = std::make_shared<FakeHotkeyBackend>();
        feed = std::make_shared<FakeRawKeyFeed>();
        foreground = std::make_shared<RecordingForeground>();
    }
    void make(const Json& shortcuts = Json())
    {
        if (!shortcuts.is_null())
            host->cfg->data["shortcuts"] = shortcuts;
        bindings = std::make_unique<ShortcutBindings>(*host, HotkeyPlatform{backend, feed, foreground});
        bindings->setup_shortcuts();
    }
    QStringList window_keys() const
    {
        QStringList keys;
        for (const auto& s : bindings->_shortcut_qobjs) {
            if (s && s->isEnabled())
                keys << s->key().toString(QKeySequence::PortableText);
        }
        return keys;
    }

    std::unique_ptr<test::FakeHotkeyHost> host;
    std::shared_ptr<FakeHotkeyBackend> backend;
    std::shared_ptr<FakeRawKeyFeed> feed;
    std::shared_ptr<RecordingForeground> foreground;
    std::unique_ptr<ShortcutBindings> bindings;
};

TEST_F(BindingsTest, DefaultsRegisterTheLockSystemWideAndTheRestInWindow)
{
    make();
    EXPECT_TRUE(backend->is_registered(kCtrlModifier, 'L'));
    EXPECT_EQ(backend->registrations().size(), 1u);
    EXPECT_EQ(window_keys(), (QStringList{"F2", "Ctrl+Q"}));
    EXPECT_TRUE(feed->installed());
    EXPECT_TRUE(bindings->_dblctrl_filter);
    EXPECT_EQ(host->search_btn->toolTip(), QStringLiteral("打开文件搜索工具（双击 Ctrl）"));
    EXPECT_EQ(host->lock_btn->toolTip(), QStringLiteral("锁定/解锁窗口位置 (Ctrl+L)"));
    EXPECT_EQ(host->settings_btn->toolTip(), QStringLiteral("设置菜单 (F2)"));
    EXPECT_EQ(bindings->_lock_hotkey_hint(), QStringLiteral("Ctrl+L"));
}

TEST_F(BindingsTest, TakenLockKeyGetsTheFallbackChordAndAWindowShortcut)
{
    backend->hold_elsewhere(kCtrlModifier, 'L');
    make();
    EXPECT_TRUE(backend->is_registered(kCtrlModifier | ALT, 'L'));
    EXPECT_EQ(bindings->actions()._lock_global_seq, QStringLiteral("Ctrl+Alt+L"));
    EXPECT_EQ(bindings->_lock_hotkey_hint(), QStringLiteral("Ctrl+Alt+L"));
    EXPECT_TRUE(window_keys().contains("Ctrl+L"));
    // The tool tip names the configured key, not the fallback.
    EXPECT_EQ(host->lock_btn->toolTip(), QStringLiteral("锁定/解锁窗口位置 (Ctrl+L)"));

    backend->hold_elsewhere(kCtrlModifier | ALT, 'L');
    bindings->apply_shortcuts();
    EXPECT_FALSE(bindings->actions()._lock_global_seq);
    EXPECT_EQ(bindings->_lock_hotkey_hint(), QStringLiteral("Ctrl+L"));
    EXPECT_TRUE(backend->registrations().empty());
}

TEST_F(BindingsTest, LockFallbackChords)
{
    EXPECT_EQ(HotkeyActions::_lock_fallback_seq("Ctrl+L"), QStringLiteral("Ctrl+Alt+L"));
    EXPECT_EQ(HotkeyActions::_lock_fallback_seq("Alt+L"), QStringLiteral("Ctrl+Alt+L"));
    EXPECT_EQ(HotkeyActions::_lock_fallback_seq("Ctrl+Alt+L"), QStringLiteral("Ctrl+Alt+Shift+L"));
    EXPECT_EQ(HotkeyActions::_lock_fallback_seq("Ctrl+Alt+Shift+L"), QString());
    EXPECT_EQ(HotkeyActions::_lock_fallback_seq("F9"), QString());
    EXPECT_EQ(HotkeyActions::_lock_fallback_seq("Ctrl+K, Ctrl+L"), QString());
}

TEST_F(BindingsTest, UnusualStoredBindings)
{
    make(Json::parse(R"({"toggle_lock": "", "foreign": "Ctrl+K", "quit": ["x"], "open_file_search": "F4"})"));
    EXPECT_TRUE(backend->registrations().empty());
    EXPECT_FALSE(bindings->actions()._lock_global_seq);
    EXPECT_EQ(bindings->_lock_hotkey_hint(), QStringLiteral("Ctrl+L"));
    EXPECT_EQ(host->lock_btn->toolTip(), QStringLiteral("锁定/解锁窗口位置（未绑定快捷键）"));
    EXPECT_EQ(window_keys(), (QStringList{"F2", "Ctrl+Q", "F4"}));
    EXPECT_EQ(host->search_btn->toolTip(), QStringLiteral("打开文件搜索工具（双击 Ctrl / F4）"));
}

TEST_F(BindingsTest, FileSearchKeyClashingWithQuitStaysInWindow)
{
    make(Json::parse(R"({"open_file_search": "ctrl+q "})"));
    EXPECT_FALSE(backend->is_registered(kCtrlModifier, 'Q'));
    EXPECT_EQ(window_keys().count("Ctrl+Q"), 2);
}

TEST_F(BindingsTest, FileSearchChordRegistersSystemWideOnly)
{
    make(Json::parse(R"({"open_file_search": "Ctrl+Alt+F"})"));
    EXPECT_TRUE(backend->is_registered(kCtrlModifier | ALT, 'F'));
    EXPECT_FALSE(window_keys().contains("Ctrl+Alt+F"));
}

TEST_F(BindingsTest, GestureOffDropsBothDetectors)
{
    make(Json::parse(R"({"file_search_dblctrl": false, "open_file_search": "F4"})"));
    EXPECT_FALSE(bindings->_dblctrl_hook);
    EXPECT_FALSE(bindings->_dblctrl_filter);
    EXPECT_FALSE(feed->installed());
    EXPECT_EQ(host->search_btn->toolTip(), QStringLiteral("打开文件搜索工具（F4）"));

    host->cfg->data["shortcuts"] = Json::parse(R"({"file_search_dblctrl": false})");
    bindings->apply_shortcuts();
    EXPECT_EQ(host->search_btn->toolTip(), QStringLiteral("打开文件搜索工具"));
}

TEST_F(BindingsTest, RerunReplacesEverything)
{
    make();
    QPointer<DblCtrlFilter> first_filter = bindings->_dblctrl_filter;
    DblCtrlHook* hook = bindings->_dblctrl_hook.get();
    QList<QPointer<QShortcut>> first = bindings->_shortcut_qobjs;
    bindings->apply_shortcuts();
    EXPECT_EQ(bindings->_shortcut_qobjs.size(), 2);
    for (const auto& old : first)
        EXPECT_FALSE(old && old->isEnabled());
    EXPECT_NE(bindings->_dblctrl_filter, first_filter);
    EXPECT_EQ(bindings->_dblctrl_hook.get(), hook);
    EXPECT_EQ(feed->install_count(), 1);
    EXPECT_EQ(backend->registrations().size(), 1u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first_filter);
    EXPECT_EQ(host->window->findChildren<QShortcut*>().size(), 2);
    EXPECT_EQ(host->window->findChildren<UnclaimedEscFilter*>().size(), 1);
}

TEST_F(BindingsTest, HotkeysOnlyQueueTheirWork)
{
    make(Json::parse(R"({"open_file_search": "Ctrl+Alt+F"})"));
    ASSERT_TRUE(backend->press(kCtrlModifier, 'L'));
    ASSERT_TRUE(backend->press(kCtrlModifier | ALT, 'F'));
    EXPECT_EQ(host->lock_toggles, 0);
    EXPECT_EQ(host->file_search_opens, 0);
    EXPECT_EQ(host->pending_keys(), (QStringList{"hotkey_lock", "hotkey_file_search"}));
    host->run_deferred();
    EXPECT_EQ(host->lock_toggles, 1);
    EXPECT_EQ(host->file_search_opens, 1);
    // The window is hidden: it comes forward after the reveal delay.
    EXPECT_EQ(host->pending_keys(), QStringList{"hotkey_reveal"});
    EXPECT_EQ(host->pending_ms("hotkey_reveal"), 1000);
    host->run_deferred();
    EXPECT_TRUE(host->window->isVisible());
    EXPECT_EQ(foreground->calls, std::vector<bool>{false});
}

TEST_F(BindingsTest, BothDetectorsReportingOneGestureLandOnce)
{
    make();
    for (int i = 0; i < 2; ++i) {
        feed->send(true, DblCtrlHook::VK_RCONTROL);
        feed->send(false, DblCtrlHook::VK_RCONTROL);
    }
    bindings->actions()._on_double_ctrl();  // the in-window detector's report
    EXPECT_EQ(host->pending_keys(), QStringList{"dblctrl_file_search"});
    host->run_deferred();
    EXPECT_EQ(host->file_search_opens, 1);
}

TEST_F(BindingsTest, LandingOnAnActiveWindowNeedsNoReveal)
{
    make();
    host->window->show();
    host->window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host->window.get()));
    bindings->actions()._open_file_search_from_hotkey();
    EXPECT_EQ(host->file_search_opens, 1);
    EXPECT_TRUE(host->pending_keys().isEmpty());
}

TEST_F(BindingsTest, MinimisedWindowIsRestoredAndAFailedPageSwitchStillReveals)
{
    make();
    host->window->showMinimized();
    host->file_search_throws = true;
    bindings->actions()._hotkey_reveal_ms = -5;
    bindings->actions()._open_file_search_from_hotkey();
    EXPECT_EQ(host->pending_ms("hotkey_reveal"), 0);
    host->run_deferred();
    EXPECT_FALSE(host->window->isMinimized());
    EXPECT_EQ(foreground->calls, std::vector<bool>{true});

    host->refuse_defer = true;  // reveal at once when it cannot be queued
    host->window->hide();
    bindings->actions()._open_file_search_from_hotkey();
    EXPECT_TRUE(host->window->isVisible());
}

TEST_F(BindingsTest, MaximisedWindowKeepsItsState)
{
    make();
    host->window->showMaximized();
    host->window->hide();
    bindings->actions()._ensure_window_visible();
    EXPECT_TRUE(host->window->isMaximized());
}

TEST_F(BindingsTest, DoubleCtrlIgnoredWhileAModalDialogRuns)
{
    make();
    QDialog dialog(host->window.get());
    dialog.setModal(true);
    dialog.show();
    bindings->actions()._on_double_ctrl();
    EXPECT_TRUE(host->pending_keys().isEmpty());
}

TEST_F(BindingsTest, EscClosesOneDialogPerPressThenPutsTheWindowAway)
{
    make();
    host->window->show();
    auto* first = new QDialog(host->window.get());
    auto* second = new QDialog(host->window.get());
    first->show();
    second->show();
    const auto visible_dialogs = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<QDialog*>(w) && w->isVisible();
        return n;
    };
    ASSERT_EQ(visible_dialogs(), 2);
    bindings->on_esc_pressed();
    EXPECT_EQ(visible_dialogs(), 1);
    bindings->on_esc_pressed();
    EXPECT_EQ(visible_dialogs(), 0);
    EXPECT_FALSE(host->user_minimized);

    bindings->on_esc_pressed();
    EXPECT_TRUE(host->user_minimized);
    EXPECT_TRUE(host->window->isMinimized());

    host->window->showNormal();
    host->cfg->data["window_locked"] = true;
    bindings->on_esc_pressed();
    EXPECT_FALSE(host->window->isVisible());
}

// A widget that takes Esc for itself, as the calculator does for its "C".
class EscTakingWidget : public QWidget {
    Q_DISABLE_COPY_MOVE(EscTakingWidget)
public:
    using QWidget::QWidget;
    int taken = 0;

protected:
    void keyPressEvent(QKeyEvent* ev) override
    {
        if (ev->key() == Qt::Key_Escape) {
            ++taken;
            ev->accept();
            return;
        }
        QWidget::keyPressEvent(ev);
    }
};

// Esc goes to what the user is in first: an open drop-down list closes, an
// item editor cancels its edit, a widget that takes Esc keeps it; only an Esc
// that nothing inside the window took puts the window away.
TEST_F(BindingsTest, EscActsWhereTheUserIsBeforeThePuttingAway)
{
    make();
    QWidget* window = host->window.get();
    QLayout* layout = window->layout();
    auto* combo = new QComboBox(window);
    combo->addItems({QStringLiteral("甲"), QStringLiteral("乙")});
    auto* table = new QTableWidget(2, 2, window);
    auto* taker = new EscTakingWidget(window);
    taker->setFocusPolicy(Qt::StrongFocus);
    for (QWidget* w : std::initializer_list<QWidget*>{combo, table, taker})
        layout->addWidget(w);
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const auto press_esc = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); };

    combo->setFocus();
    combo->showPopup();
    ASSERT_TRUE(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_FALSE(host->user_minimized);

    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("原值")));
    table->setFocus();
    table->editItem(table->item(0, 0));
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor && table->isAncestorOf(editor));
    editor->setText(QStringLiteral("新值"));
    press_esc();
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("原值"));
    EXPECT_TRUE(!editor || !editor->isVisible());
    EXPECT_FALSE(host->user_minimized);

    taker->setFocus();
    press_esc();
    EXPECT_EQ(taker->taken, 1);
    EXPECT_FALSE(host->user_minimized);

    host->lock_btn->setFocus();
    press_esc();
    EXPECT_TRUE(host->user_minimized);
    EXPECT_TRUE(window->isMinimized());
}

TEST_F(BindingsTest, ShutdownLeavesNothingInstalled)
{
    make();
    bindings->unbind_all_and_detach();
    bindings->uninstall_dblctrl_hook();
    bindings->remove_dblctrl_filter();
    EXPECT_TRUE(backend->registrations().empty());
    EXPECT_TRUE(backend->filters().empty());
    EXPECT_FALSE(feed->installed());
    EXPECT_FALSE(bindings->_dblctrl_hook);
    EXPECT_FALSE(bindings->_dblctrl_filter);
}

TEST(HotkeyPlatformOffscreen, ReportsUnavailableAndKeepsWindowShortcuts)
{
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const HotkeyPlatform platform = make_hotkey_platform();
    EXPECT_FALSE(platform.system_wide_available());
    EXPECT_FALSE(platform.raw_keys->available());

    test::FakeHotkeyHost host;
    host.cfg->data["shortcuts"] = Json::parse(R"({"open_file_search": "Ctrl+Alt+F"})");
    ShortcutBindings bindings(host, platform);
    bindings.setup_shortcuts();
    EXPECT_FALSE(bindings.system_wide_available());
    EXPECT_FALSE(bindings._dblctrl_hook->installed());
    EXPECT_TRUE(bindings._dblctrl_filter);  // the in-window gesture still works
    QStringList keys;
    for (const auto& s : bindings._shortcut_qobjs)
        keys << s->key().toString(QKeySequence::PortableText);
    EXPECT_EQ(keys, (QStringList{"Ctrl+L", "F2", "Ctrl+Q", "Ctrl+Alt+F"}));
}

} // namespace
} // namespace brindle
