// The user hears once per file that a data file could not be read: files
// found so while the window was built share one box once it is up, with
// where each will be kept; a copy set aside without such a find is named
// with its copy.
#include "Calendar/app/set_aside_notice.h"
#include "brindle_cloud/cloud_config.h"
#include "brindle_cloud/cloud_module.h"
#include "Calendar/core/config.h"
#include "Calendar/core/custom_festival_manager.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/notepad_disk_store.h"
#include "Calendar/core/reminder_manager.h"
#include "Calendar/core/set_aside_listener.h"
#include "Calendar/core/task_manager.h"
#include "Calendar/core/unreadable_file_guard.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/window_config.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

#include <iterator>

namespace brindle {
namespace {

class SetAsideNotice : public ::testing::Test {
protected:
    void SetUp() override
    {
        set_dialog_answer_hook([this](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            shown_ << box.windowTitle() + QLatin1Char('|') + box.text();
            box.button(QMessageBox::Ok)->click();
        });
        install_set_aside_notice(&window_);
    }
    void TearDown() override
    {
        set_set_aside_listener({});
        set_found_unreadable_listener({});
        set_dialog_answer_hook({});
    }
    QStringList copies(const char* name) const
    {
        return QDir(data_.path()).entryList({QString::fromLatin1(name) + QStringLiteral(".corrupt-*")});
    }

    test::TempDataDir data_;
    QWidget window_;
    QStringList shown_;
};

TEST_F(SetAsideNotice, FilesFoundUnreadableAtStartShareOneBoxOnceTheWindowIsUp)
{
    const QString paths[] = {tasks_file(), reminders_file(), custom_festivals_file(), config_file(),
                             cloud::cloud_config_file()};
    for (const QString& path : paths)
        test::write_bytes(path, "[{\"id\": 1, \"name\": \"lost\"");
    TaskManager tasks;
    ReminderManager reminders;
    CustomFestivalManager festivals;
    Config config;
    EXPECT_FALSE(cloud::is_logged_in());
    EXPECT_TRUE(tasks.tasks().empty());
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown_.isEmpty()) << "nothing before the window is up";

    tell_found_unreadable_from_now(&window_);
    QCoreApplication::processEvents();
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_EQ(shown_[0],
              QStringLiteral("数据文件无法读取|")
                  + found_unreadable_notice_text(QStringList(std::begin(paths), std::end(paths))));
    for (const QString& path : paths) {
        EXPECT_TRUE(shown_[0].contains(QStringLiteral("数据文件“%1”的内容无法读取").arg(QFileInfo(path).fileName())));
        EXPECT_TRUE(shown_[0].contains(QDir::toNativeSeparators(path) + QStringLiteral(".corrupt-")));
        EXPECT_EQ(test::read_bytes(path), QByteArray("[{\"id\": 1, \"name\": \"lost\"")) << "kept unchanged";
    }
    EXPECT_TRUE(copies("tasks.json").isEmpty()) << "nothing set aside before a change";

    // The first change sets the file aside without a second box; loading it
    // again tells nothing more either.
    tasks.add_task(QStringLiteral("new"), QStringLiteral("2026-12-17"));
    TaskManager again;
    QCoreApplication::processEvents();
    EXPECT_EQ(copies("tasks.json").size(), 1);
    EXPECT_EQ(shown_.size(), 1);

    // A file found later (a window opened after the start) is told as it comes.
    test::write_bytes(window_config_file(), "garbage");
    WindowConfig layout;
    QCoreApplication::processEvents(); // the find reaches the GUI thread
    QCoreApplication::processEvents(); // and the box of the finds gathered there
    ASSERT_EQ(shown_.size(), 2);
    EXPECT_EQ(shown_[1], QStringLiteral("数据文件无法读取|") + found_unreadable_notice_text({window_config_file()}));
}

// The notebook is not started afresh: its words say it waits for the
// user's choice in the notes manager, where it is kept aside first.
TEST_F(SetAsideNotice, AnUnreadableNotebookFoundAtStartIsToldWithItsOwnWords)
{
    test::write_bytes(notepad_file(), "someone else's notes");
    ASSERT_TRUE(notepad_disk_plainly_unreadable());
    notify_found_unreadable(notepad_file());
    tell_found_unreadable_from_now(&window_);
    QCoreApplication::processEvents(); // the find reaches the GUI thread
    QCoreApplication::processEvents(); // and its box
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_EQ(shown_[0],
              QStringLiteral("数据文件无法读取|数据文件“notepad.json”的内容无法读取，记事本暂不能打开。\n"
                             "原文件保持不变；在「记事本管理」中选择清空时，原文件将先另存为：\n")
                  + QDir::toNativeSeparators(notepad_file()) + QStringLiteral(".corrupt-<日期时间>"));
    EXPECT_EQ(test::read_bytes(notepad_file()), QByteArray("someone else's notes"));
}

TEST_F(SetAsideNotice, ACopySetAsideWithoutAnEarlierFindIsNamedWithItsCopyOnce)
{
    const QString key = data_.file(QStringLiteral("device.key"));
    test::write_bytes(key, "not a key");
    const auto unreadable = [](const QByteArray&) { return false; };
    ASSERT_TRUE(set_aside_before_replacing(key, 1024, unreadable));
    QCoreApplication::processEvents();
    const QStringList kept = copies("device.key");
    ASSERT_EQ(kept.size(), 1);
    ASSERT_EQ(shown_.size(), 1);
    EXPECT_EQ(shown_[0], QStringLiteral("数据文件已另存|") + set_aside_notice_text(key, data_.file(kept[0])));

    ASSERT_TRUE(set_aside_before_replacing(key, 1024, unreadable));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown_.size(), 1) << "the same file again in this run: no second box";
}

} // namespace
} // namespace brindle
