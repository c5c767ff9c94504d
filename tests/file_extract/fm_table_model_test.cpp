// The grid model: roles, the computed link column, single and batch writes
// with their notifications, and the structural operations.
#include "file_extract/fm_table_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace brindle {
namespace {

const QStringList kModelColumns = {"路径/关键字", "文件名/新文件名", "文件夹", "查看文件", "文件内容"};

struct ChangeSpy {
    explicit ChangeSpy(FMTableModel& m) : data_(&m, &QAbstractItemModel::dataChanged) { }
    QSignalSpy data_;
    std::tuple<int, int, int, int> rect(int i) const
    {
        const auto tl = data_.at(i).at(0).value<QModelIndex>();
        const auto br = data_.at(i).at(1).value<QModelIndex>();
        return {tl.row(), tl.column(), br.row(), br.column()};
    }
    QList<int> roles(int i) const { return data_.at(i).at(2).value<QList<int>>(); }
};

TEST(FMTableModel, ScriptedOperationsPassTheModelTester)
{
    FMTableModel m(kModelColumns);
    QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::Fatal);
    m.setRowCount(20);
    m.set_cell(5, 1, "a.txt");
    m.insertRows(1000, 1);
    m.insertRows(-5, 2);
    m.removeRows(18, 10);
    m.insertColumns(99, 2);
    m.append_rows({{"/p", "n", "f"}});
    m.append_rows_raw({{"x"}, {"1", "2", "3", "4", "5", "6", "7", "8"}});
    m.clear_contents();
    m.set_headers({"a", "b"});
    m.set_header(6, "z");
    m.clear_all();
    m.setRowCount(3);
    EXPECT_EQ(m.rowCount(), 3);
}

TEST(FMTableModel, LinkColumnFollowsTheRestOfTheRow)
{
    FMTableModel m(kModelColumns);
    m.setRowCount(20);
    EXPECT_EQ(m.cell(5, 3), "");
    m.set_cell(5, 1, "name");
    EXPECT_EQ(m.cell(5, 3), "查看");
    EXPECT_EQ(m.data(m.index(5, 3)).toString(), "查看");
    EXPECT_EQ(m.data(m.index(5, 3), Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    EXPECT_TRUE(m.data(m.index(5, 3), Qt::FontRole).value<QFont>().underline());
    EXPECT_EQ(m.data(m.index(5, 3), Qt::ForegroundRole).value<QColor>(), QColor("#1a5fb4"));
    m.set_cell(5, 1, QString::fromUtf16(u"  \u3000 "));
    EXPECT_EQ(m.cell(5, 3), "");
    // Text stored at the link position by a raw load never counts as data.
    m.append_rows_raw({{"", "", "", "hidden"}});
    EXPECT_TRUE(m.row_is_empty(20));
    EXPECT_EQ(m.cell(20, 3), "");
    // Writers never touch the link column.
    EXPECT_FALSE(m.setData(m.index(2, 3), "x"));
    EXPECT_FALSE(m.setData(m.index(2, 1), "x", Qt::ToolTipRole));
    EXPECT_TRUE(m.setData(m.index(2, 1), " spaced ", Qt::DisplayRole));
    EXPECT_EQ(m.cell(2, 1), " spaced ");
    EXPECT_TRUE(m.setData(m.index(2, 1), QVariant()));
    EXPECT_EQ(m.cell(2, 1), "");
}

TEST(FMTableModel, RolesAndHeaders)
{
    FMTableModel m(kModelColumns);
    m.setRowCount(2);
    m.set_cell(0, 0, "/a/b.txt");
    EXPECT_EQ(m.data(m.index(0, 2), Qt::UserRole).toString(), "/a/b.txt");
    EXPECT_FALSE(m.data(m.index(0, 3), Qt::UserRole).isValid());
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::ToolTipRole).isValid());
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::FontRole).isValid());
    EXPECT_EQ(m.path_of(2), "");
    EXPECT_EQ(m.path_of(-1), "");
    EXPECT_EQ(m.headerData(7, Qt::Horizontal).toString(), "新增列8");
    EXPECT_EQ(m.headerData(0, Qt::Vertical).toString(), "1");
    EXPECT_FALSE(m.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    QSignalSpy header(&m, &QAbstractItemModel::headerDataChanged);
    m.set_header(6, "第七");
    EXPECT_EQ(m.headerData(5, Qt::Horizontal).toString(), "新增列6");
    EXPECT_EQ(m.headerData(6, Qt::Horizontal).toString(), "第七");
    EXPECT_EQ(m.columnCount(), 5);
    EXPECT_EQ(header.count(), 0); // no such section is shown yet
    m.set_header(2, "目录");
    ASSERT_EQ(header.count(), 1);
    EXPECT_EQ(header.at(0).at(1).toInt(), 2);

    // Narrowing keeps the stored cells; widening shows them again.
    m.set_cell(0, 4, "content");
    m.set_headers({"a", "b"});
    EXPECT_EQ(m.columnCount(), 2);
    EXPECT_EQ(m.cell(0, 4), "");
    m.set_headers(kModelColumns);
    EXPECT_EQ(m.cell(0, 4), "content");

    FMTableModel bare;
    bare.setRowCount(3);
    EXPECT_EQ(bare.columnCount(), 0);
    EXPECT_EQ(bare.cell(0, 0), "");
    ChangeSpy spy(bare);
    bare.set_cell(0, 0, "x");
    bare.notify_range(0, 0, 1, 1);
    EXPECT_EQ(spy.data_.count(), 0);
}

TEST(FMTableModel, OneNotificationPerCallWithTheRightRange)
{
    FMTableModel m(kModelColumns);
    m.setRowCount(10);
    ChangeSpy spy(m);
    m.set_cell(3, 1, "same");
    m.set_cell(3, 1, "same");
    ASSERT_EQ(spy.data_.count(), 2);
    EXPECT_EQ(spy.rect(0), std::make_tuple(3, 1, 3, 1));
    EXPECT_EQ(spy.roles(0), QList<int>{Qt::DisplayRole});
    m.setData(m.index(4, 2), "v");
    EXPECT_EQ(spy.roles(2), (QList<int>{Qt::DisplayRole, Qt::EditRole}));

    spy.data_.clear();
    m.set_cells_batch({{10, 0, "dropped"}, {0, -1, "dropped"}, {0, 3, "dropped"}, {1, 2, "first"}, {1, 2, "last"}});
    EXPECT_EQ(spy.data_.count(), 0);
    EXPECT_EQ(m.cell(1, 2), "last");
    EXPECT_TRUE(m.row_is_empty(0));

    m.notify_range(-3, 0, 1000000, 99);
    m.notify_range(5, 1, 2, 1);
    ASSERT_EQ(spy.data_.count(), 1);
    EXPECT_EQ(spy.rect(0), std::make_tuple(0, 0, 9, 4));

    spy.data_.clear();
    m.clear_contents();
    ASSERT_EQ(spy.data_.count(), 1);
    EXPECT_EQ(spy.rect(0), std::make_tuple(0, 0, 9, 4));
    EXPECT_EQ(m.rowCount(), 10);
}

TEST(FMTableModel, StructuralOperations)
{
    FMTableModel m(kModelColumns);
    QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
    QSignalSpy cols(&m, &QAbstractItemModel::columnsInserted);
    m.setRowCount(20);
    m.setRowCount(20);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 19);
    m.set_cell(0, 0, "only row 0");
    EXPECT_EQ(m.cell(1, 0), "");

    m.insertRows(1000, 1);
    EXPECT_EQ(inserted.at(1).at(1).toInt(), 20);
    EXPECT_FALSE(m.removeRows(21, 1));
    EXPECT_FALSE(m.removeRows(-1, 1));
    EXPECT_TRUE(m.removeRows(18, 10));
    EXPECT_EQ(m.rowCount(), 18);
    EXPECT_EQ(removed.count(), 1);

    m.insertColumns(99, 2);
    ASSERT_EQ(cols.count(), 1);
    EXPECT_EQ(cols.at(0).at(1).toInt(), 5);
    EXPECT_EQ(m.headerData(6, Qt::Horizontal).toString(), "新增列7");

    m.clear_all();
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.columnCount(), 7);

    cols.clear();
    inserted.clear();
    FMTableModel raw(kModelColumns);
    QSignalSpy raw_cols(&raw, &QAbstractItemModel::columnsInserted);
    QSignalSpy raw_rows(&raw, &QAbstractItemModel::rowsInserted);
    raw.append_rows_raw({});
    raw.append_rows_raw({{"a", "b", "c"}, {"1", "2", "3", "4", "5", "6", "7"}, {}});
    ASSERT_EQ(raw_cols.count(), 1);
    EXPECT_EQ(raw_cols.at(0).at(1).toInt(), 5);
    EXPECT_EQ(raw_cols.at(0).at(2).toInt(), 6);
    ASSERT_EQ(raw_rows.count(), 1);
    EXPECT_EQ(raw.rowCount(), 3);
    EXPECT_EQ(raw.headerData(5, Qt::Horizontal).toString(), "新增列6");
    EXPECT_EQ(raw.cell(0, 6), "");
    EXPECT_EQ(raw.cell(1, 6), "7");
    EXPECT_EQ(raw.cell(1, 3), "查看");
    EXPECT_TRUE(raw.row_is_empty(2));

    FMTableModel triples(kModelColumns);
    triples.append_rows({{"/p/a", "", "p"}});
    EXPECT_EQ(triples.cell(0, 2), "p");
    EXPECT_EQ(triples.cell(0, 4), "");
}

} // namespace
} // namespace brindle
