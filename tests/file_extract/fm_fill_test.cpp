// Fill values, drag geometry, drag fills, fill down, copy, paste, clear
// and delete over the grid model, as tables of cases.
#include "file_extract/fm_fill_sequence.h"
#include "file_extract/fm_grid_commands.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace brindle {
namespace {

const QStringList kFillColumns = {"路径/关键字", "文件名/新文件名", "文件夹", "查看文件", "文件内容"};

TEST(FmFillSequence, SplitsTrailingNumbers)
{
    struct Case {
        QString text;
        std::optional<std::pair<QString, std::int64_t>> want;
    };
    const Case cases[] = {
        {"文本12", std::make_pair(QString("文本"), 12)},
        {"-3", std::make_pair(QString(""), -3)},
        {"a-3", std::make_pair(QString("a"), -3)},
        {"A--5", std::make_pair(QString("A-"), -5)},
        {"a1.5", std::make_pair(QString("a1."), 5)},
        {"2024-05", std::make_pair(QString("2024"), -5)},
        {QString::fromUtf16(u"文本\uFF11\uFF12"), std::make_pair(QString("文本"), 12)},
        {QString::fromUtf16(u"x\u0661\u0662"), std::make_pair(QString("x"), 12)},
        {"A12\n", std::make_pair(QString("A"), 12)},
        {"A007", std::make_pair(QString("A"), 7)},
        {"-0", std::make_pair(QString(""), 0)},
        {"abc", std::nullopt},
        {"12 ", std::nullopt},
        {"A12\n\n", std::nullopt},
        {QString::fromUtf16(u"x\u00B2"), std::nullopt}, // a superscript is no decimal digit
        {"n99999999999999999999", std::nullopt},        // beyond int64: not a number
    };
    for (const Case& c : cases)
        EXPECT_EQ(_fm_split_trailing_number(c.text), c.want) << c.text.toStdString();
}

TEST(FmFillSequence, WorkedResults)
{
    struct Case {
        QStringList src;
        bool ctrl;
        bool forward;
        int count;
        QStringList want;
    };
    const Case cases[] = {
        {{"a", "b", "c"}, false, true, 7, {"a", "b", "c", "a", "b", "c", "a"}},
        {{"A1", "A3"}, true, true, 3, {"A5", "A7", "A9"}},
        {{"A1", "A3"}, true, false, 2, {"A-1", "A-3"}},
        {{"7"}, true, true, 3, {"8", "9", "10"}},
        {{"7"}, true, false, 2, {"6", "5"}},
        {{"x5", "x5"}, true, true, 2, {"x6", "x7"}},
        {{"A1", "A2", "A4"}, true, true, 2, {"A5", "A6"}},
        {{"5", "2", "0"}, true, true, 2, {"-3", "-6"}},
        {{"A01", "A02"}, true, true, 2, {"A3", "A4"}},
        {{"A1", "B2"}, true, true, 3, {"A1", "B2", "A1"}},
        {{"A1", ""}, true, true, 2, {"A1", ""}},
        {{"2024-01", "2024-02"}, true, true, 2, {"2024-3", "2024-4"}},
        {{"A9"}, true, true, 2, {"A10", "A11"}},
        {{"A1"}, true, false, 2, {"A0", "A-1"}},
        {{QString::fromUtf16(u"\uFF21\uFF11")}, true, true, 1, {QString::fromUtf16(u"\uFF212")}},
        {{"a1", "A2"}, true, true, 2, {"a1", "A2"}},
        {{"+5"}, true, true, 2, {"+6", "+7"}},
        {{"查看"}, true, true, 2, {"查看", "查看"}},
        {{"abc"}, true, true, 2, {"abc", "abc"}},
        {{"x"}, false, true, 0, {}},
        {{"x"}, true, true, -1, {}},
        // A series that would leave int64 is copied rather than wrapped.
        {{"n9223372036854775806"}, true, true, 2, {"n9223372036854775806", "n9223372036854775806"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_fm_fill_sequence(c.src, c.ctrl, c.forward, c.count), c.want) << c.src.join(',').toStdString();
}

TEST(FmFillGeometry, DragEndsOfTheWorkedExample)
{
    const SelectionBounds block{5, 8, 2, 3};
    using D = FillDirection;
    struct Case {
        int trow, tcol;
        std::optional<FillTarget> want;
        std::vector<int> axis;
    };
    const Case cases[] = {
        {10, 3, FillTarget{D::Down, 9, 10, 2, 3, 2, true}, {9, 10}},
        {10, 5, FillTarget{D::Down, 9, 10, 2, 3, 2, true}, {9, 10}},
        {9, 6, FillTarget{D::Right, 5, 8, 4, 6, 3, true}, {4, 5, 6}},
        {2, 0, FillTarget{D::Up, 2, 4, 2, 3, 3, false}, {4, 3, 2}},
        {6, 0, FillTarget{D::Left, 5, 8, 0, 1, 2, false}, {1, 0}},
        {2, 6, FillTarget{D::Up, 2, 4, 2, 3, 3, false}, {4, 3, 2}},
        {7, 3, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        const auto got = _fm_fill_target_range(block, c.trow, c.tcol);
        EXPECT_EQ(got, c.want) << c.trow << "," << c.tcol;
        if (got)
            EXPECT_EQ(_fm_target_axis(got->direction, block, c.trow, c.tcol), c.axis);
    }
    EXPECT_EQ(_fm_fill_target_range(block, 9, std::nullopt)->direction, D::Down);
    EXPECT_FALSE(_fm_fill_target_range(block, std::nullopt, std::nullopt));
    EXPECT_EQ(_fm_target_axis(D::Up, SelectionBounds{3, 3, 0, 0}, 0, 0), (std::vector<int>{2, 1, 0}));
}

class FmGridCommands : public ::testing::Test {
protected:
    FMTableModel m_{kFillColumns};
    void SetUp() override { m_.setRowCount(12); }
    void column(int c, int r0, const QStringList& values)
    {
        for (int i = 0; i < values.size(); ++i)
            m_.set_cell(r0 + i, c, values[i]);
    }
    QStringList read_column(int c, const std::vector<int>& rows) const
    {
        QStringList out;
        for (int r : rows)
            out.append(m_.cell(r, c));
        return out;
    }
};

TEST_F(FmGridCommands, DragFillValueTableWithOneNotification)
{
    struct Case {
        QStringList src;
        int r0;
        int trow;
        bool ctrl;
        std::vector<int> rows;
        QStringList want;
    };
    const Case cases[] = {
        {{"1", "2"}, 0, 4, false, {2, 3, 4}, {"1", "2", "1"}},
        {{"1", "2"}, 0, 4, true, {2, 3, 4}, {"3", "4", "5"}},
        {{"1", "2"}, 5, 2, true, {4, 3, 2}, {"0", "-1", "-2"}},
        {{"A", "B", "C"}, 5, 2, false, {2, 3, 4}, {"C", "B", "A"}},
        {{"项目1", "项目2", "项目3"}, 0, 4, true, {3, 4}, {"项目4", "项目5"}},
        {{"a1", "b2"}, 0, 3, true, {2, 3}, {"a1", "b2"}},
        {{"1", "", "3"}, 0, 4, true, {3, 4}, {"1", ""}},
        {{"1", "2", "4"}, 0, 4, true, {3, 4}, {"5", "6"}},
        {{"5", "5"}, 0, 3, true, {2, 3}, {"6", "7"}},
        {{"10", "4"}, 0, 3, true, {2, 3}, {"-2", "-8"}},
        {{"a01"}, 0, 2, true, {1, 2}, {"a2", "a3"}},
        {{"1.9"}, 0, 2, true, {1, 2}, {"1.10", "1.11"}},
        {{"A-1"}, 0, 2, true, {1, 2}, {"A0", "A1"}},
    };
    for (const Case& c : cases) {
        m_.clear_all();
        m_.setRowCount(12);
        column(1, c.r0, c.src);
        const SelectionBounds b{c.r0, c.r0 + static_cast<int>(c.src.size()) - 1, 1, 1};
        QSignalSpy spy(&m_, &QAbstractItemModel::dataChanged);
        fm_grid::commit_writes(m_, fm_grid::fill_apply_writes(m_, b, c.trow, 1, c.ctrl));
        EXPECT_EQ(read_column(1, c.rows), c.want) << c.src.join(',').toStdString();
        EXPECT_EQ(spy.count(), 1);
    }
}

TEST_F(FmGridCommands, FillsAcrossTheLinkColumn)
{
    column(0, 0, {"p0", "p1"});
    column(2, 0, {"f0", "f1"});
    // Vertical over columns 2-3: the link column keeps its computed text.
    QSignalSpy spy(&m_, &QAbstractItemModel::dataChanged);
    fm_grid::commit_writes(m_, fm_grid::fill_apply_writes(m_, {0, 1, 2, 3}, 3, 3, false));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<QModelIndex>().column(), 2);
    EXPECT_EQ(spy.at(0).at(1).value<QModelIndex>().column(), 3);
    EXPECT_EQ(m_.cell(2, 2), "f0");
    EXPECT_EQ(m_.cell(2, 3), "查看");
    // Horizontal from a block spanning the link column copies its shown text.
    fm_grid::commit_writes(m_, fm_grid::fill_apply_writes(m_, {0, 0, 3, 3}, 0, 4, false));
    EXPECT_EQ(m_.cell(0, 4), "查看");
    // A drag ending on the block writes nothing.
    spy.clear();
    fm_grid::commit_writes(m_, fm_grid::fill_apply_writes(m_, {0, 1, 2, 3}, 1, 2, false));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(FmGridCommands, DoubleClickFillFollowsTheNeighbouringData)
{
    for (int r = 0; r < 12; ++r)
        m_.set_cell(r, 0, QStringLiteral("/p/%1").arg(r));
    m_.set_cell(8, 0, ""); // row 8 fully empty stops every column
    m_.set_cell(0, 2, "A1");
    m_.set_cell(4, 4, "taken");
    m_.set_cell(0, 4, "c");
    QSignalSpy spy(&m_, &QAbstractItemModel::dataChanged);
    fm_grid::commit_writes(m_, fm_grid::fill_auto_down_writes(m_, {0, 0, 2, 4}, true));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(read_column(2, {1, 7, 8}), (QStringList{"A2", "A8", ""}));
    EXPECT_EQ(read_column(4, {1, 3, 4, 5}), (QStringList{"c", "c", "taken", ""}));
    EXPECT_EQ(m_.cell(1, 0), "/p/1"); // column 0 has text below: unchanged
}

TEST_F(FmGridCommands, FillDownTable)
{
    struct Case {
        QString top;
        QStringList want;
    };
    const Case cases[] = {
        {"7", {"8", "9", "10"}},
        {"-2", {"-1", "0", "1"}},
        {"1.5", {"2.5", "3.5", "4.5"}},
        {"007", {"8", "9", "10"}},
        {"1.10", {"2.1", "3.1", "4.1"}},
        {"2.0", {"3", "4", "5"}},
        {"-0.99999", {"9.99999999995449e-06", "1.00001", "2.00001"}},
        {"abc", {"abc", "abc", "abc"}},
        {"项目1", {"项目1", "项目1", "项目1"}},
        {"+3", {"+3", "+3", "+3"}},
        {"1e3", {"1e3", "1e3", "1e3"}},
        {".5", {".5", ".5", ".5"}},
        {"3.", {"3.", "3.", "3."}},
        {"12 ", {"12 ", "12 ", "12 "}},
        {QString::fromUtf16(u"\uFF11\uFF12"), {"13", "14", "15"}},
        {"", {"", "", ""}},
    };
    for (const Case& c : cases) {
        column(1, 0, {c.top, "x", "x", "x"});
        QSignalSpy spy(&m_, &QAbstractItemModel::dataChanged);
        fm_grid::fill_down(m_, {0, 3, 1, 1});
        EXPECT_EQ(read_column(1, {1, 2, 3}), c.want) << c.top.toStdString();
        EXPECT_EQ(spy.count(), 3); // one per written cell
    }
}

TEST_F(FmGridCommands, CopyAndPaste)
{
    m_.set_cell(0, 0, "a");
    m_.set_cell(0, 1, "b");
    m_.set_cell(1, 0, "c");
    m_.set_cell(1, 1, "d");
    EXPECT_EQ(fm_grid::copy_text(m_, {0, 1, 0, 1}), "a\tb\nc\td");
    EXPECT_EQ(fm_grid::copy_text(m_, {0, 2, 2, 3}), "\t查看\n\t查看\n\t");

    QSignalSpy spy(&m_, &QAbstractItemModel::dataChanged);
    // Block paste at the last row: a row is appended, the link value dropped.
    fm_grid::paste_text(m_, "x\ty\tz\nu\tv\tw", {{11, 2}});
    EXPECT_EQ(m_.rowCount(), 13);
    EXPECT_EQ(m_.cell(11, 2), "x");
    EXPECT_EQ(m_.cell(11, 4), "z");
    EXPECT_EQ(m_.cell(12, 4), "w");
    EXPECT_EQ(spy.count(), 4); // one per stored value; the link values are dropped silently
    // A trailing line feed adds a row with one empty value; CR is kept.
    fm_grid::paste_text(m_, "r\r\n", {{12, 0}});
    EXPECT_EQ(m_.cell(12, 0), "r\r");
    EXPECT_EQ(m_.rowCount(), 14);
    // Nothing selected: anchored at (0, 0).
    fm_grid::paste_text(m_, "top", {});
    EXPECT_EQ(m_.cell(0, 0), "top");
    fm_grid::paste_text(m_, "", {});
    EXPECT_EQ(m_.cell(0, 0), "top");

    // Spread paste: cyclic over the non-link cells, one notification.
    spy.clear();
    fm_grid::paste_text(m_, "a\tb", {{5, 2}, {5, 0}, {5, 1}, {6, 0}, {6, 3}, {6, 1}});
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ((QStringList{m_.cell(5, 0), m_.cell(5, 1), m_.cell(5, 2), m_.cell(6, 0), m_.cell(6, 1)}),
              (QStringList{"a", "b", "a", "b", "a"}));
    fm_grid::paste_text(m_, "v\n", {{7, 0}, {7, 1}, {7, 2}, {8, 0}});
    EXPECT_EQ((QStringList{m_.cell(7, 0), m_.cell(7, 1), m_.cell(7, 2), m_.cell(8, 0)}),
              (QStringList{"v", "", "v", ""}));
    fm_grid::paste_text(m_, "one\ttwo", {{9, 1}, {9, 3}});
    EXPECT_EQ(m_.cell(9, 1), "one");
}

TEST_F(FmGridCommands, ClearAndDelete)
{
    for (int r = 0; r < 6; ++r)
        m_.set_cell(r, 0, QStringLiteral("r%1").arg(r));
    m_.set_cell(2, 1, "n");
    fm_grid::clear_cells(m_, {{2, 0}, {2, 1}, {2, 3}});
    EXPECT_TRUE(m_.row_is_empty(2));
    EXPECT_EQ(m_.cell(2, 3), "");

    QSignalSpy removed(&m_, &QAbstractItemModel::rowsRemoved);
    fm_grid::delete_rows(m_, {{2, 0}, {5, 0}, {5, 1}});
    ASSERT_EQ(removed.count(), 2);
    EXPECT_EQ(removed.at(0).at(1).toInt(), 5);
    EXPECT_EQ(removed.at(1).at(1).toInt(), 2);
    EXPECT_EQ(read_column(0, {0, 1, 2, 3}), (QStringList{"r0", "r1", "r3", "r4"}));
}

} // namespace
} // namespace brindle
