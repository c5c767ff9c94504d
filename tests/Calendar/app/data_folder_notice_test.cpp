// A start on a data folder that refuses writes tells the user so, with the
// cause, before anything typed in this run can be lost.
#include "Calendar/app/data_folder_notice.h"
#include "Calendar/core/atomic_file.h"
#include "Calendar/core/widgets/dialog_exec.h"
#include "support/temp_data_dir.h"

#include <QMessageBox>
#include <gtest/gtest.h>

namespace brindle {
namespace {

TEST(DataFolderNotice, AFolderThatRefusesWritesIsToldWithItsCause)
{
    test::TempDataDir data;
    QStringList titles, texts;
    set_dialog_answer_hook([&](QDialog& d) {
        titles << d.windowTitle();
        texts << static_cast<QMessageBox&>(d).text();
        d.accept();
    });
    EXPECT_TRUE(tell_if_data_folder_unwritable(nullptr));
    EXPECT_TRUE(titles.isEmpty());

    for (const int error : {ENOSPC, EROFS}) {
        _set_atomic_write_fault([error](AtomicWriteStep step) { return step == AtomicWriteStep::write ? error : 0; });
        EXPECT_FALSE(tell_if_data_folder_unwritable(nullptr));
    }
    _set_atomic_write_fault({});
    set_dialog_answer_hook({});
    EXPECT_EQ(titles, (QStringList{QStringLiteral("数据文件夹无法写入"), QStringLiteral("数据文件夹无法写入")}));
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts[0].startsWith(QStringLiteral("数据文件夹无法写入（磁盘空间不足）"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("数据文件夹无法写入（数据文件夹只读）"))) << texts[1].toStdString();
}

} // namespace
} // namespace brindle
