#include "Calendar/hotkeys/shortcut_settings_dialog.h"

#include "Calendar/core/atomic_file.h"
#include "Calendar/core/crash_log.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/hotkeys/global_hotkeys.h"
#include "Calendar/hotkeys/shortcut_bindings.h"
#include "Calendar/hotkeys/shortcut_settings_opener.h"
#include "Calendar/hotkeys/shortcut_table.h"
#include "fake_hotkey_host.h"
#include "support/fake_hotkey_backend.h"
#include "support/fake_raw_key_feed.h"
#include "support/settled_saves.h"
#include "support/writes_on_this_thread.h"
#include "platform/window_foreground.h"

#include <QKeySequenceEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <cerrno>

#include <gtest/gtest.h>

namespace brindle {
namespace {

QString shown(const ShortcutSettingsDialog& dialog, const char* key)
{
    return dialog.editor(key)->keySequence().toString(QKeySequence::PortableText);
}

void set_key(ShortcutSettingsDialog& dialog, const char* key, const QString& text)
{
    dialog.editor(key)->setKeySequence(QKeySequence(text, QKeySequence::PortableText));
}

// Answers message boxes by recording their text; hands the shortcut dialog
// to `answer`.
struct DialogScript {
    std::function<void(ShortcutSettingsDialog&)> answer_;
    QStringList warnings_;
    QStringList titles_;
    int dialogs_ = 0;

    DialogScript()
    {
        set_dialog_answer_hook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                warnings_ << box->text();
                titles_ << box->windowTitle();
                box->done(QMessageBox::Ok);
                return;
            }
            ++dialogs_;
            if (auto* shortcuts = qobject_cast<ShortcutSettingsDialog*>(&dialog); shortcuts && answer_)
                answer_(*shortcuts);
        });
    }
    ~DialogScript() { set_dialog_answer_hook({}); }
};

TEST(ShortcutSettingsDialog, StartsFromKnownKeysOverTheDefaults)
{
    ShortcutSettingsDialog defaults(nullptr, Json("not an object"));
    EXPECT_EQ(shown(defaults, "toggle_lock"), QStringLiteral("Ctrl+L"));
    EXPECT_EQ(shown(defaults, "open_file_search"), QString());
    EXPECT_EQ(defaults.windowTitle(), QStringLiteral("快捷键设置"));
    EXPECT_TRUE(defaults.findChildren<QLabel*>("system_wide_unavailable").isEmpty());

    ShortcutSettingsDialog dialog(nullptr, Json::parse(R"({"quit": "", "foreign": "Ctrl+K",
                                                           "open_settings": " F3 "})"),
                                  /*system_wide=*/false);
    EXPECT_EQ(shown(dialog, "quit"), QString());
    EXPECT_EQ(shown(dialog, "open_settings"), QStringLiteral("F3"));
    const Json values = dialog.values();
    EXPECT_FALSE(values.contains("foreign"));
    EXPECT_EQ(values["quit"], "");
    EXPECT_EQ(values["file_search_dblctrl"], true);
    EXPECT_EQ(dialog.findChildren<QLabel*>("system_wide_unavailable").size(), 1);
}

TEST(ShortcutSettingsDialog, SavingEmptyEditorsStoresEveryKeyUnbound)
{
    ShortcutSettingsDialog dialog(nullptr, Json::parse(R"({"file_search_dblctrl": false})"));
    for (const char* key : {"open_file_search", "toggle_lock", "open_settings", "quit"})
        dialog.editor(key)->clear();
    dialog._on_save();
    ASSERT_TRUE(dialog.result_values());
    const Json expected = Json::parse(R"({"open_file_search": "", "file_search_dblctrl": true,
        "toggle_lock": "", "open_settings": "", "quit": ""})");
    EXPECT_EQ(*dialog.result_values(), expected);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(ShortcutSettingsDialog, RefusesModifierOnlyAndDuplicateKeysInRowOrder)
{
    DialogScript script;
    ShortcutSettingsDialog dialog(nullptr, Json());
    set_key(dialog, "open_file_search", "F5");
    set_key(dialog, "toggle_lock", "F5");
    set_key(dialog, "open_settings", "F5");
    dialog._on_save();
    EXPECT_FALSE(dialog.result_values());
    ASSERT_EQ(script.warnings_.size(), 1);
    EXPECT_EQ(script.warnings_[0],
              QStringLiteral("按键 F5 同时绑给了「打开文件搜索」和「锁定 / 解锁窗口」。\n"
                             "按键 F5 同时绑给了「打开文件搜索」和「打开设置菜单」。"));

    // A bare modifier is refused on each row, with no duplicate message.
    ShortcutSettingsDialog bare(nullptr, Json());
    bare.editor("open_settings")->setKeySequence(QKeySequence(Qt::Key_Control));
    bare.editor("quit")->setKeySequence(QKeySequence(Qt::Key_Control));
    ASSERT_EQ(shown(bare, "quit"), QStringLiteral("Control")); // Qt's text for the lone key
    bare._on_save();
    EXPECT_FALSE(bare.result_values());
    ASSERT_EQ(script.warnings_.size(), 2);
    EXPECT_EQ(script.warnings_[1],
              QStringLiteral("「打开设置菜单」不能只绑定修饰键（Control），请加上字母/功能键。\n"
                             "「退出程序」不能只绑定修饰键（Control），请加上字母/功能键。"));
}

TEST(ShortcutSettingsDialog, RefusesTheFixedEscWithTheReason)
{
    struct Case {
        const char* binding;
        bool refused;
    };
    const Case cases[] = {
        {"Esc", true},
        {"Ctrl+K, Esc", true}, // Esc as a later step of a sequence
        {"Shift+Esc", false},  // with a modifier it is another key
        {"Ctrl+Esc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binding);
        DialogScript script;
        ShortcutSettingsDialog dialog(nullptr, Json());
        set_key(dialog, "open_file_search", QString::fromLatin1(c.binding));
        dialog._on_save();
        EXPECT_EQ(dialog.result_values().has_value(), !c.refused);
        if (c.refused) {
            ASSERT_EQ(script.warnings_.size(), 1);
            EXPECT_EQ(script.warnings_[0],
                      QStringLiteral("「打开文件搜索」不能绑定 %1：Esc 为固定键，"
                                     "不参与自定义，请换一个按键。")
                          .arg(QString::fromLatin1(c.binding)));
        } else {
            EXPECT_TRUE(script.warnings_.isEmpty());
        }
    }
}

TEST(ShortcutSettingsDialog, ARecordedEscapeKeyIsRefused)
{
    // The editor records the Esc key pressed in it like any other key.
    DialogScript script;
    ShortcutSettingsDialog dialog(nullptr, Json());
    dialog.editor("open_file_search")->clear();
    QTest::keyClick(dialog.editor("open_file_search"), Qt::Key_Escape);
    ASSERT_EQ(shown(dialog, "open_file_search"), QStringLiteral("Esc"));
    dialog._on_save();
    EXPECT_FALSE(dialog.result_values());
    EXPECT_EQ(script.warnings_.size(), 1);
}

TEST(ShortcutSettingsDialog, TipShowsTheEmphasisInsteadOfAsterisks)
{
    ShortcutSettingsDialog dialog(nullptr, Json::object());
    QLabel* tip = nullptr;
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("系统级热键")))
            tip = label;
    }
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->textFormat(), Qt::RichText);
    EXPECT_TRUE(tip->text().contains(QStringLiteral("<b>系统级热键</b>")));
    EXPECT_FALSE(tip->text().contains(QStringLiteral("**")));
    EXPECT_TRUE(tip->text().contains(QStringLiteral("不参与自定义）。<br>「打开文件搜索」")));
}

class OpenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_ = std::make_unique<test::FakeHotkeyHost>();
        backend_ = std::make_shared<FakeHotkeyBackend>();
        bindings_ = std::make_unique<ShortcutBindings>(
            *host_,
            HotkeyPlatform{backend_, std::make_shared<FakeRawKeyFeed>(), std::make_shared<NoWindowForeground>()});
        bindings_->setup_shortcuts();
    }
    // Requests the dialog and runs the queued opening.
    void open()
    {
        bindings_->show_shortcut_settings();
        host_->run_deferred();
    }
    Json stored_on_disk() const
    {
        Config reloaded;
        return reloaded.get("shortcuts", Json());
    }

    std::unique_ptr<test::FakeHotkeyHost> host_;
    std::shared_ptr<FakeHotkeyBackend> backend_;
    std::unique_ptr<ShortcutBindings> bindings_;
};

TEST_F(OpenerTest, SavedBindingTakesEffectAtOnceIsWrittenAfterTheClickAndSurvivesAReload)
{
    DialogScript script;
    script.answer_ = [](ShortcutSettingsDialog& d) {
        set_key(d, "toggle_lock", "Ctrl+Alt+K");
        set_key(d, "open_file_search", "Ctrl+Alt+F");
        d.widgets().btn_ok->click();
    };
    ASSERT_TRUE(backend_->is_registered(GlobalHotkeys::MOD_CONTROL, 'L'));
    {
        const test::WritesOnThisThread in_the_click;
        open();
        EXPECT_EQ(in_the_click.count(), 0);
    }
    EXPECT_TRUE(host_->status_.isEmpty()); // told once the file is written
    test::settle_saves();
    EXPECT_EQ(script.dialogs_, 1);
    EXPECT_FALSE(backend_->is_registered(GlobalHotkeys::MOD_CONTROL, 'L'));
    EXPECT_TRUE(backend_->is_registered(GlobalHotkeys::MOD_CONTROL | GlobalHotkeys::MOD_ALT, 'K'));
    EXPECT_TRUE(backend_->is_registered(GlobalHotkeys::MOD_CONTROL | GlobalHotkeys::MOD_ALT, 'F'));
    EXPECT_EQ(host_->status_, QStringLiteral("快捷键设置已保存"));
    EXPECT_EQ(host_->lock_btn_->toolTip(), QStringLiteral("锁定/解锁窗口位置 (Ctrl+Alt+K)"));
    EXPECT_FALSE(bindings_->settings_opener().dialog_open());

    const Json stored = stored_on_disk();
    EXPECT_EQ(stored["toggle_lock"], "Ctrl+Alt+K");
    EXPECT_EQ(stored["file_search_dblctrl"], true);

    // A restart: fresh settings and bindings from the file.
    auto restarted_backend = std::make_shared<FakeHotkeyBackend>();
    host_->cfg_ = std::make_unique<Config>();
    ShortcutBindings restarted(
        *host_,
        HotkeyPlatform{restarted_backend, std::make_shared<FakeRawKeyFeed>(), std::make_shared<NoWindowForeground>()});
    restarted.setup_shortcuts();
    EXPECT_TRUE(restarted_backend->is_registered(GlobalHotkeys::MOD_CONTROL | GlobalHotkeys::MOD_ALT, 'K'));
    EXPECT_EQ(restarted._lock_hotkey_hint(), QStringLiteral("Ctrl+Alt+K"));
}

TEST_F(OpenerTest, FailedSaveIsToldAndLoggedWhileTheBindingStillApplies)
{
    DialogScript script;
    script.answer_ = [](ShortcutSettingsDialog& d) {
        set_key(d, "toggle_lock", "Ctrl+Alt+K");
        d.widgets().btn_ok->click();
    };
    _set_crash_log_clock({});
    _set_atomic_write_fault([](AtomicWriteStep step) { return step == AtomicWriteStep::rename ? EACCES : 0; });
    open();
    test::settle_saves();
    _set_atomic_write_fault({});
    EXPECT_TRUE(backend_->is_registered(GlobalHotkeys::MOD_CONTROL | GlobalHotkeys::MOD_ALT, 'K'));
    // Told in a box, as the other settings are; the status line is the clock's.
    EXPECT_EQ(script.warnings_,
              QStringList{QStringLiteral("「快捷键」的更改未能保存到 config.json：没有写入数据文件夹的权限\n"
                                         "本次运行中仍然有效，下次启动将恢复为原来的设置。")});
    EXPECT_EQ(script.titles_, QStringList{QStringLiteral("设置未保存")});
    EXPECT_TRUE(host_->status_.isEmpty());
    EXPECT_TRUE(stored_on_disk().is_null());
    const QByteArray log = test::read_bytes(host_->data_.file(QStringLiteral("crash.log")));
    EXPECT_TRUE(log.contains("where: setting:shortcuts")) << log.constData();
    EXPECT_TRUE(log.contains("Permission denied")) << log.constData();
}

TEST_F(OpenerTest, RefusedSaveThenCancelStoresNothing)
{
    DialogScript script;
    script.answer_ = [](ShortcutSettingsDialog& d) {
        set_key(d, "quit", "F2"); // the settings menu's key
        d.widgets().btn_ok->click();
        EXPECT_TRUE(d.isVisible() || d.result() != QDialog::Accepted);
        d.widgets().btn_cancel->click();
    };
    open();
    EXPECT_EQ(script.warnings_.size(), 1);
    EXPECT_TRUE(stored_on_disk().is_null());
    EXPECT_TRUE(backend_->is_registered(GlobalHotkeys::MOD_CONTROL, 'L'));
    EXPECT_TRUE(host_->status_.isEmpty());
}

TEST_F(OpenerTest, SystemWideKeysAreReleasedWhileTheDialogRecords)
{
    // A grabbed key never reaches the focused field: Ctrl+L must be free to record.
    DialogScript script;
    bool held_while_open = true;
    script.answer_ = [&](ShortcutSettingsDialog& d) {
        held_while_open = backend_->is_registered(GlobalHotkeys::MOD_CONTROL, 'L');
        d.widgets().btn_cancel->click();
    };
    ASSERT_TRUE(backend_->is_registered(GlobalHotkeys::MOD_CONTROL, 'L'));
    open();
    EXPECT_EQ(script.dialogs_, 1);
    EXPECT_FALSE(held_while_open);
    EXPECT_TRUE(backend_->is_registered(GlobalHotkeys::MOD_CONTROL, 'L')); // back after a cancel

    // Recording the released key itself and saving it binds it again.
    script.answer_ = [&](ShortcutSettingsDialog& d) {
        held_while_open = backend_->is_registered(GlobalHotkeys::MOD_CONTROL, 'L');
        set_key(d, "toggle_lock", "");
        set_key(d, "open_file_search", "Ctrl+L");
        d.widgets().btn_ok->click();
    };
    open();
    EXPECT_FALSE(held_while_open);
    EXPECT_EQ(stored_on_disk()["open_file_search"], "Ctrl+L");
    EXPECT_TRUE(backend_->is_registered(GlobalHotkeys::MOD_CONTROL, 'L'));
}

TEST_F(OpenerTest, ResetThenCancelOrSave)
{
    host_->cfg_->put("shortcuts", Json::parse(R"({"toggle_lock": "Ctrl+Alt+J"})"));
    DialogScript script;
    script.answer_ = [](ShortcutSettingsDialog& d) {
        d.widgets().btn_reset->click();
        EXPECT_EQ(shown(d, "toggle_lock"), QStringLiteral("Ctrl+L"));
        d.widgets().btn_cancel->click();
    };
    open();
    EXPECT_EQ(host_->cfg_->get("shortcuts")["toggle_lock"], "Ctrl+Alt+J");

    script.answer_ = [](ShortcutSettingsDialog& d) {
        d.widgets().btn_reset->click();
        d.widgets().btn_ok->click();
    };
    open();
    EXPECT_EQ(stored_on_disk(), merge_shortcut_config(Json::object()));
}

TEST_F(OpenerTest, GuardAllowsOneOpeningAtATime)
{
    DialogScript script;
    script.answer_ = [this](ShortcutSettingsDialog& d) {
        bindings_->show_shortcut_settings(); // a click inside the modal run
        d.reject();
    };
    bindings_->show_shortcut_settings();
    bindings_->show_shortcut_settings(); // while the first is queued
    EXPECT_EQ(host_->pending_keys(), QStringList{"shortcut_dlg"});
    host_->run_deferred();
    EXPECT_EQ(script.dialogs_, 1);
    EXPECT_TRUE(host_->pending_keys().isEmpty());
    open();
    EXPECT_EQ(script.dialogs_, 2);

    host_->closing_ = true;
    bindings_->show_shortcut_settings();
    EXPECT_TRUE(host_->pending_keys().isEmpty());
    EXPECT_FALSE(bindings_->settings_opener().dialog_open());
}

TEST_F(OpenerTest, RequestTheQueueDropsRunsAtOnceAndAFailingQueueResetsTheGuard)
{
    DialogScript script;
    script.answer_ = [](ShortcutSettingsDialog& d) { d.reject(); };
    host_->drop_defer_ = true;
    bindings_->show_shortcut_settings();
    EXPECT_EQ(script.dialogs_, 1);
    EXPECT_FALSE(bindings_->settings_opener().dialog_open());

    host_->drop_defer_ = false;
    host_->refuse_defer_ = true;
    bindings_->show_shortcut_settings();
    EXPECT_EQ(script.dialogs_, 1);
    EXPECT_FALSE(bindings_->settings_opener().dialog_open());
}

} // namespace
} // namespace brindle
