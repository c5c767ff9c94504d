// The user's renames and deletes from the result list while another writer
// of the program holds the index: the window goes on at once, and the index
// takes them once the other lets go.
#include "Calendar/core/widgets/dialog_exec.h"
#include "Calendar/filesearch/change_reports.h"
#include "Calendar/filesearch/live_upkeep_fixture.h"
#include "Calendar/filesearch/result_actions.h"
#include "support/index_gate_holder.h"

#include <QAbstractButton>
#include <QMessageBox>

using brindle::test::IndexGateHolder;

namespace brindle {
namespace {

class IndexEditsPage : public LivePage {
protected:
    int row_of(const QString& name) const { return int(names().indexOf(name)); }
};

TEST_F(IndexEditsPage, ARenameAndADeleteReturnAtOnceWhileAnotherWriterHoldsTheIndex)
{
    make_page();
    search_settled(QStringLiteral("file_"));
    ResultTable* table = feature_->widgets().file_result_table;
    ResultActions& actions = *feature_->widgets().result_actions;
    trash_by_removal_and_agree();
    {
        IndexGateHolder other(*feature_->file_index(), root_);
        const int renamed_row = row_of(QStringLiteral("file_0.txt"));
        ASSERT_GE(renamed_row, 0);
        table->item(renamed_row, 0)->setText(QStringLiteral("renamed_0.txt"));
        ASSERT_TRUE(test::file_ops_done(*feature_));
        EXPECT_TRUE(other.holding()) << "the rename waited for the other writer";
        EXPECT_TRUE(QFile::exists(root_ + "/dir0/renamed_0.txt"));
        EXPECT_EQ(status(), QStringLiteral("已重命名：renamed_0.txt"));

        const int deleted_row = row_of(QStringLiteral("file_101.txt"));
        ASSERT_GE(deleted_row, 0);
        table->setCurrentCell(deleted_row, 1);
        table->selectRow(deleted_row);
        actions._delete_selected();
        ASSERT_TRUE(test::file_ops_done(*feature_));
        EXPECT_TRUE(other.holding()) << "the delete waited for the other writer";
        EXPECT_FALSE(QFile::exists(root_ + "/dir1/file_101.txt"));
        EXPECT_EQ(row_of(QStringLiteral("file_101.txt")), -1);
        EXPECT_TRUE(status().startsWith(QStringLiteral("已删除 1 项"))) << status().toStdString();
        EXPECT_EQ(indexed_names(QStringLiteral("renamed_")), QStringList()) << "the index took it on this thread";
    }
    set_dialog_answer_hook({});
    ASSERT_TRUE(wait_for([&] {
        return indexed_names(QStringLiteral("renamed_")) == QStringList{QStringLiteral("renamed_0.txt")}
        && indexed_names(QStringLiteral("file_101")).isEmpty();
    }));
    search_settled(QStringLiteral("file_"));
    QStringList listed = names();
    listed.sort();
    EXPECT_EQ(listed, names_on_disk(QStringLiteral("file_")));
    EXPECT_FALSE(status().contains(QStringLiteral("索引"))) << status().toStdString();
}

} // namespace
} // namespace brindle
