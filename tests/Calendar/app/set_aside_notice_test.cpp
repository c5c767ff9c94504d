// The user hears once that a data file could not be read, with the place of
// its copy, when the store sets the file aside.
#include "Calendar/app/set_aside_notice.h"
#include "Calendar/core/data_paths.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/core/task_manager.h"
#include "Calendar/core/set_aside_listener.h"
#include "support/temp_data_dir.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(SetAsideNotice, CorruptTasksFileIsNamedWithItsCopyOnce)
{
    test::TempDataDir data;
    QStringList shown;
    set_dialog_answer_hook([&](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        shown << box.windowTitle() + QLatin1Char('|') + box.text();
        box.button(QMessageBox::Ok)->click();
    });
    QWidget window;
    install_set_aside_notice(&window);

    test::write_bytes(tasks_file(), "[{\"id\": 1, \"name\": \"lost\"");
    TaskManager tasks;
    EXPECT_TRUE(tasks.tasks().empty());
    tasks.add_task(QStringLiteral("new"), QStringLiteral("2026-12-17"));
    QCoreApplication::processEvents();
    const QStringList copies = QDir(data.path()).entryList({QStringLiteral("tasks.json.corrupt-*")});
    ASSERT_EQ(copies.size(), 1);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], QStringLiteral("数据文件已另存|") + set_aside_notice_text(tasks_file(), data.file(copies[0])));
    EXPECT_TRUE(shown[0].contains(QStringLiteral("“tasks.json”")));
    EXPECT_TRUE(shown[0].contains(data.file(copies[0])));

    // The same file again in this run: no second box.
    test::write_bytes(tasks_file(), "not json");
    TaskManager again;
    again.add_task(QStringLiteral("x"), QStringLiteral("2026-12-17"));
    QCoreApplication::processEvents();
    EXPECT_EQ(shown.size(), 1);

    set_set_aside_listener({});
    set_dialog_answer_hook({});
}

} // namespace
} // namespace brindle
