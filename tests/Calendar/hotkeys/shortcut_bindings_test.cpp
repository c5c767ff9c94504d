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
    void bring_to_front(quintptr, bool restore) override { calls_.push_back(restore); }
    std::vector<bool> calls_;
};

class BindingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_ = std::make_unique<test::FakeHotkeyHost>();
        backend_ = std::make_shared<FakeHotkeyBackend>();
        feed_ = std::make_shared<FakeRawKeyFeed>();
        foreground_ = std::make_shared<RecordingForeground>();
    }
    void make(const Json& shortcuts = Json())
    {
        if (!shortcuts.is_null())
            host_->cfg_->put("shortcuts", shortcuts);
        bindings_ = std::make_unique<ShortcutBindings>(*host_, HotkeyPlatform{backend_, feed_, foreground_});
        bindings_->setup_shortcuts();
    }
    QStringList window_keys() const
    {
        QStringList keys;
        for (const auto& s : bindings_->state().shortcuts) {
            if (s && s->isEnabled())
                keys << s->key().toString(QKeySequence::PortableText);
        }
        return keys;
    }

    std::unique_ptr<test::FakeHotkeyHost> host_;
    std::shared_ptr<FakeHotkeyBackend> backend_;
    std::shared_ptr<FakeRawKeyFeed> feed_;
    std::shared_ptr<RecordingForeground> foreground_;
    std::unique_ptr<ShortcutBindings> bindings_;
};

TEST_F(BindingsTest, DefaultsRegisterTheLockSystemWideAndTheRestInWindow)
{
    make();
    EXPECT_TRUE(backend_->is_registered(kCtrlModifier, 'L'));
    EXPECT_EQ(backend_->registrations().size(), 1u);
    EXPECT_EQ(window_keys(), (QStringList{"F2", "Ctrl+Q"}));
    EXPECT_TRUE(feed_->installed());
    EXPECT_TRUE(bindings_->state().dblctrl_filter);
    EXPECT_EQ(host_->search_btn_->toolTip(), QStringLiteral("打开文件搜索工具（双击 Ctrl）"));
    EXPECT_EQ(host_->lock_btn_->toolTip(), QStringLiteral("锁定/解锁窗口位置 (Ctrl+L)"));
    EXPECT_EQ(host_->settings_btn_->toolTip(), QStringLiteral("设置菜单 (F2)"));
    EXPECT_EQ(bindings_->_lock_hotkey_hint(), QStringLiteral("Ctrl+L"));
}

TEST_F(BindingsTest, TakenLockKeyGetsTheFallbackChordAndAWindowShortcut)
{
    backend_->hold_elsewhere(kCtrlModifier, 'L');
    make();
    EXPECT_TRUE(backend_->is_registered(kCtrlModifier | ALT, 'L'));
    EXPECT_EQ(bindings_->actions().lock_global_seq(), QStringLiteral("Ctrl+Alt+L"));
    EXPECT_EQ(bindings_->_lock_hotkey_hint(), QStringLiteral("Ctrl+Alt+L"));
    EXPECT_TRUE(window_keys().contains("Ctrl+L"));
    // The tool tip names the configured key, not the fallback.
    EXPECT_EQ(host_->lock_btn_->toolTip(), QStringLiteral("锁定/解锁窗口位置 (Ctrl+L)"));

    backend_->hold_elsewhere(kCtrlModifier | ALT, 'L');
    bindings_->apply_shortcuts();
    EXPECT_FALSE(bindings_->actions().lock_global_seq());
    EXPECT_EQ(bindings_->_lock_hotkey_hint(), QStringLiteral("Ctrl+L"));
    EXPECT_TRUE(backend_->registrations().empty());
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
    EXPECT_TRUE(backend_->registrations().empty());
    EXPECT_FALSE(bindings_->actions().lock_global_seq());
    EXPECT_EQ(bindings_->_lock_hotkey_hint(), QStringLiteral("Ctrl+L"));
    EXPECT_EQ(host_->lock_btn_->toolTip(), QStringLiteral("锁定/解锁窗口位置（未绑定快捷键）"));
    EXPECT_EQ(window_keys(), (QStringList{"F2", "Ctrl+Q", "F4"}));
    EXPECT_EQ(host_->search_btn_->toolTip(), QStringLiteral("打开文件搜索工具（双击 Ctrl / F4）"));
}

TEST_F(BindingsTest, FileSearchKeyClashingWithQuitStaysInWindow)
{
    make(Json::parse(R"({"open_file_search": "ctrl+q "})"));
    EXPECT_FALSE(backend_->is_registered(kCtrlModifier, 'Q'));
    EXPECT_EQ(window_keys().count("Ctrl+Q"), 2);
}

TEST_F(BindingsTest, FileSearchChordRegistersSystemWideOnly)
{
    make(Json::parse(R"({"open_file_search": "Ctrl+Alt+F"})"));
    EXPECT_TRUE(backend_->is_registered(kCtrlModifier | ALT, 'F'));
    EXPECT_FALSE(window_keys().contains("Ctrl+Alt+F"));
}

TEST_F(BindingsTest, GestureOffDropsBothDetectors)
{
    make(Json::parse(R"({"file_search_dblctrl": false, "open_file_search": "F4"})"));
    EXPECT_FALSE(bindings_->state().dblctrl_hook);
    EXPECT_FALSE(bindings_->state().dblctrl_filter);
    EXPECT_FALSE(feed_->installed());
    EXPECT_EQ(host_->search_btn_->toolTip(), QStringLiteral("打开文件搜索工具（F4）"));

    host_->cfg_->put("shortcuts", Json::parse(R"({"file_search_dblctrl": false})"));
    bindings_->apply_shortcuts();
    EXPECT_EQ(host_->search_btn_->toolTip(), QStringLiteral("打开文件搜索工具"));
}

TEST_F(BindingsTest, RerunReplacesEverything)
{
    make();
    QPointer<DblCtrlFilter> first_filter = bindings_->state().dblctrl_filter;
    DblCtrlHook* hook = bindings_->state().dblctrl_hook;
    QList<QPointer<QShortcut>> first = bindings_->state().shortcuts;
    bindings_->apply_shortcuts();
    EXPECT_EQ(bindings_->state().shortcuts.size(), 2);
    for (const auto& old : first)
        EXPECT_FALSE(old && old->isEnabled());
    EXPECT_NE(bindings_->state().dblctrl_filter, first_filter);
    EXPECT_EQ(bindings_->state().dblctrl_hook, hook);
    EXPECT_EQ(feed_->install_count(), 1);
    EXPECT_EQ(backend_->registrations().size(), 1u);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first_filter);
    EXPECT_EQ(host_->window_->findChildren<QShortcut*>().size(), 2);
    EXPECT_EQ(host_->window_->findChildren<UnclaimedEscFilter*>().size(), 1);
}

TEST_F(BindingsTest, HotkeysOnlyQueueTheirWork)
{
    make(Json::parse(R"({"open_file_search": "Ctrl+Alt+F"})"));
    ASSERT_TRUE(backend_->press(kCtrlModifier, 'L'));
    ASSERT_TRUE(backend_->press(kCtrlModifier | ALT, 'F'));
    EXPECT_EQ(host_->lock_toggles_, 0);
    EXPECT_EQ(host_->file_search_opens_, 0);
    EXPECT_EQ(host_->pending_keys(), (QStringList{"hotkey_lock", "hotkey_file_search"}));
    host_->run_deferred();
    EXPECT_EQ(host_->lock_toggles_, 1);
    EXPECT_EQ(host_->file_search_opens_, 1);
    // The window is hidden: it comes forward after the reveal delay.
    EXPECT_EQ(host_->pending_keys(), QStringList{"hotkey_reveal"});
    EXPECT_EQ(host_->pending_ms("hotkey_reveal"), 1000);
    host_->run_deferred();
    EXPECT_TRUE(host_->window_->isVisible());
    EXPECT_EQ(foreground_->calls_, std::vector<bool>{false});
}

TEST_F(BindingsTest, BothDetectorsReportingOneGestureLandOnce)
{
    make();
    for (int i = 0; i < 2; ++i) {
        feed_->send(true, DblCtrlHook::VK_RCONTROL);
        feed_->send(false, DblCtrlHook::VK_RCONTROL);
    }
    bindings_->actions()._on_double_ctrl(); // the in-window detector's report
    EXPECT_EQ(host_->pending_keys(), QStringList{"dblctrl_file_search"});
    host_->run_deferred();
    EXPECT_EQ(host_->file_search_opens_, 1);
}

TEST_F(BindingsTest, LandingOnAnActiveWindowNeedsNoReveal)
{
    make();
    host_->window_->show();
    host_->window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host_->window_.get()));
    bindings_->actions()._open_file_search_from_hotkey();
    EXPECT_EQ(host_->file_search_opens_, 1);
    EXPECT_TRUE(host_->pending_keys().isEmpty());
}

TEST_F(BindingsTest, MinimisedWindowIsRestoredAndAFailedPageSwitchStillReveals)
{
    make();
    host_->window_->showMinimized();
    host_->file_search_throws_ = true;
    bindings_->actions()._open_file_search_from_hotkey();
    EXPECT_EQ(host_->pending_ms("hotkey_reveal"), HotkeyActions::REVEAL_MS);
    host_->run_deferred();
    EXPECT_FALSE(host_->window_->isMinimized());
    EXPECT_EQ(foreground_->calls_, std::vector<bool>{true});

    host_->refuse_defer_ = true; // reveal at once when it cannot be queued
    host_->window_->hide();
    bindings_->actions()._open_file_search_from_hotkey();
    EXPECT_TRUE(host_->window_->isVisible());
}

TEST_F(BindingsTest, MaximisedWindowKeepsItsState)
{
    make();
    host_->window_->showMaximized();
    host_->window_->hide();
    bindings_->actions()._ensure_window_visible();
    EXPECT_TRUE(host_->window_->isMaximized());
}

TEST_F(BindingsTest, DoubleCtrlIgnoredWhileAModalDialogRuns)
{
    make();
    QDialog dialog(host_->window_.get());
    dialog.setModal(true);
    dialog.show();
    bindings_->actions()._on_double_ctrl();
    EXPECT_TRUE(host_->pending_keys().isEmpty());
}

TEST_F(BindingsTest, EscClosesOneDialogPerPressThenPutsTheWindowAway)
{
    make();
    host_->window_->show();
    auto* first = new QDialog(host_->window_.get());
    auto* second = new QDialog(host_->window_.get());
    first->show();
    second->show();
    const auto visible_dialogs = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<QDialog*>(w) && w->isVisible();
        return n;
    };
    ASSERT_EQ(visible_dialogs(), 2);
    bindings_->on_esc_pressed();
    EXPECT_EQ(visible_dialogs(), 1);
    bindings_->on_esc_pressed();
    EXPECT_EQ(visible_dialogs(), 0);
    EXPECT_FALSE(host_->user_minimized_);

    bindings_->on_esc_pressed();
    EXPECT_TRUE(host_->user_minimized_);
    EXPECT_TRUE(host_->window_->isMinimized());

    host_->window_->showNormal();
    host_->cfg_->put("window_locked", true);
    bindings_->on_esc_pressed();
    EXPECT_FALSE(host_->window_->isVisible());
}

// A widget that takes Esc for itself, as the calculator does for its "C".
class EscTakingWidget : public QWidget {
    Q_DISABLE_COPY_MOVE(EscTakingWidget)
public:
    using QWidget::QWidget;
    int taken_ = 0;

protected:
    void keyPressEvent(QKeyEvent* ev) override
    {
        if (ev->key() == Qt::Key_Escape) {
            ++taken_;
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
    QWidget* window = host_->window_.get();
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
    EXPECT_FALSE(host_->user_minimized_);

    table->setItem(0, 0, new QTableWidgetItem(QStringLiteral("原值")));
    table->setFocus();
    table->editItem(table->item(0, 0));
    QPointer<QLineEdit> editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor && table->isAncestorOf(editor));
    editor->setText(QStringLiteral("新值"));
    press_esc();
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("原值"));
    EXPECT_TRUE(!editor || !editor->isVisible());
    EXPECT_FALSE(host_->user_minimized_);

    taker->setFocus();
    press_esc();
    EXPECT_EQ(taker->taken_, 1);
    EXPECT_FALSE(host_->user_minimized_);

    host_->lock_btn_->setFocus();
    press_esc();
    EXPECT_TRUE(host_->user_minimized_);
    EXPECT_TRUE(window->isMinimized());
}

TEST_F(BindingsTest, ShutdownLeavesNothingInstalled)
{
    make();
    bindings_->unbind_all_and_detach();
    bindings_->uninstall_dblctrl_hook();
    bindings_->remove_dblctrl_filter();
    EXPECT_TRUE(backend_->registrations().empty());
    EXPECT_TRUE(backend_->filters().empty());
    EXPECT_FALSE(feed_->installed());
    EXPECT_FALSE(bindings_->state().dblctrl_hook);
    EXPECT_FALSE(bindings_->state().dblctrl_filter);
}

TEST(HotkeyPlatformOffscreen, ReportsUnavailableAndKeepsWindowShortcuts)
{
    ASSERT_NE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const HotkeyPlatform platform = make_hotkey_platform();
    EXPECT_FALSE(platform.system_wide_available());
    EXPECT_FALSE(platform.raw_keys->available());

    test::FakeHotkeyHost host;
    host.cfg_->put("shortcuts", Json::parse(R"({"open_file_search": "Ctrl+Alt+F"})"));
    ShortcutBindings bindings(host, platform);
    bindings.setup_shortcuts();
    EXPECT_FALSE(bindings.system_wide_available());
    EXPECT_FALSE(bindings.state().dblctrl_hook->installed());
    EXPECT_TRUE(bindings.state().dblctrl_filter); // the in-window gesture still works
    QStringList keys;
    for (const auto& s : bindings.state().shortcuts)
        keys << s->key().toString(QKeySequence::PortableText);
    EXPECT_EQ(keys, (QStringList{"Ctrl+L", "F2", "Ctrl+Q", "Ctrl+Alt+F"}));
}

} // namespace
} // namespace brindle
