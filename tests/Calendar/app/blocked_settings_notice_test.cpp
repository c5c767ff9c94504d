// A folder standing where a settings file belongs makes every settings write
// fail; the user hears it once per file and run, whichever save met it first
// (most settings are saved by the program itself, where nobody else tells).
#include "Calendar/app/blocked_settings_notice.h"
#include "Calendar/core/atomic_file.h"
#include "Calendar/core/config.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/settings_file_write.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/widgets/setting_save.h"
#include "Calendar/core/window_config.h"
#include "support/settled_saves.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

namespace brindle {
namespace {

class BlockedSettingsNotice : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_dialog_answer_hook([this](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            shown_ << box.windowTitle() + QLatin1Char('|') + box.text();
            box.button(QMessageBox::Ok)->click();
        });
        install_blocked_settings_notice(&window_);
    }
    void TearDown() override
    {
        _set_atomic_write_fault({});
        set_blocked_settings_listener({});
        set_dialog_answer_hook({});
    }
    // A save that must fail with the folder's error number.
    static void expect_save_fails(const std::function<void()>& save, int error_number)
    {
        try {
            save();
            ADD_FAILURE() << "the save went through";
        } catch (const FileWriteError& error) {
            EXPECT_EQ(error.error_number(), error_number);
        }
        QCoreApplication::processEvents();
    }

    test::TempDataDir data_;
    QWidget window_;
    QStringList shown_;
};

TEST_F(BlockedSettingsNotice, AFolderInPlaceOfASettingsFileIsToldOnceForEachFile)
{
    ASSERT_TRUE(QDir().mkpath(config_file()));
    ASSERT_TRUE(QDir().mkpath(window_config_file()));
    Config config;
    EXPECT_EQ(config.get("current_skin"), Config::default_table()["current_skin"]) << "starts from the defaults";

    expect_save_fails([&] { config.set("show_notepad_btn", false); }, EISDIR);
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_EQ(shown_[0], QStringLiteral("设置无法保存|") + blocked_settings_notice_text(config_file()));
    EXPECT_TRUE(shown_[0].contains(QStringLiteral("“config.json”")));
    EXPECT_TRUE(shown_[0].contains(QDir::toNativeSeparators(config_file())));
    EXPECT_TRUE(shown_[0].startsWith(QStringLiteral("设置无法保存|保存失败：")));
    EXPECT_FALSE(config.get("show_notepad_btn").get<bool>()) << "the change holds for the run";

    // Every later save of the run fails the same way, without a second box.
    expect_save_fails([&] { config.save(); }, EISDIR);
    expect_save_fails([] { Config().set_current_skin(Config().get_current_skin()); }, EISDIR);
    EXPECT_EQ(shown_.size(), 1);

    // The window layout's file is told on its own, once its writes (off
    // this thread) have met the folder.
    WindowConfig layout;
    layout.set_geometry("geometry");
    layout.set_geometry("other");
    test::settle_saves();
    QCoreApplication::processEvents();
    ASSERT_EQ(shown_.size(), 2);
    EXPECT_EQ(shown_[1], QStringLiteral("设置无法保存|") + blocked_settings_notice_text(window_config_file()));
    EXPECT_TRUE(QFileInfo(config_file()).isDir()) << "the folder is left as it is";
}

// Found at start, each blocked file is told then, window_config.json too
// (written only while closing); a setting the user changes later does not
// repeat it.
TEST_F(BlockedSettingsNotice, FoldersFoundAtStartAreToldThenAndNoSettingRepeatsIt)
{
    ASSERT_TRUE(QDir().mkpath(config_file()));
    ASSERT_TRUE(QDir().mkpath(window_config_file()));
    check_settings_files_writable({config_file(), window_config_file(), tasks_file()});
    QCoreApplication::processEvents();
    ASSERT_EQ(shown_.size(), 2);
    EXPECT_EQ(shown_[0], QStringLiteral("设置无法保存|") + blocked_settings_notice_text(config_file()));
    EXPECT_EQ(shown_[1], QStringLiteral("设置无法保存|") + blocked_settings_notice_text(window_config_file()));

    Config config;
    std::optional<bool> saved;
    set_setting_or_tell(&window_, config, "show_notepad_btn", false, QStringLiteral("显示记事本按钮"),
                        [&](bool written) { saved = written; });
    test::settle_saves();
    EXPECT_EQ(saved, std::optional<bool>(false));
    WindowConfig layout;
    layout.set_geometry("geometry");
    test::settle_saves();
    check_settings_files_writable({config_file(), window_config_file()});
    QCoreApplication::processEvents();
    EXPECT_EQ(shown_.size(), 2) << shown_.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(config.get("show_notepad_btn").get<bool>()) << "the change holds for the run";
}

TEST_F(BlockedSettingsNotice, OtherWriteFailuresAreLeftToTheirCallers)
{
    Config config;
    _set_atomic_write_fault([](AtomicWriteStep step) { return step == AtomicWriteStep::write ? ENOSPC : 0; });
    expect_save_fails([&] { config.set("show_notepad_btn", false); }, ENOSPC);
    _set_atomic_write_fault({});
    EXPECT_TRUE(shown_.isEmpty()) << "a full disk is told by the data folder check and the saving dialogs";
    config.set("show_notepad_btn", false);
    EXPECT_TRUE(QFileInfo(config_file()).isFile());
}

} // namespace
} // namespace brindle
