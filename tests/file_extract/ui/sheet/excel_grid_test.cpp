// ExcelGrid driven offscreen: formulas typed into a real cell, pastes and
// fills, the drag handle, keys, menu, row lifting and the opaque editor.
#include "file_extract/sheet/sheet_formula_table.h"
#include "file_extract/ui/excel_grid.h"
#include "file_extract/ui/excel_grid_editor_delegate.h"
#include "support/temp_data_dir.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace brindle {
namespace {

std::pair<int, int> at(const QString& ref)
{
    const auto [c, r] = SheetFormulaParser::_parse_ref(ref);
    return {int(r), int(c)};
}

class Sheet : public ::testing::Test {
protected:
    ExcelGrid grid_{12, 60};

    void SetUp() override
    {
        grid_.verticalHeader()->setDefaultSectionSize(20);
        grid_.resize(900, 500);
        grid_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
    }
    QString text(int r, int c) const { return grid_.item(r, c) ? grid_.item(r, c)->text() : QString(); }
    QString text(const QString& ref) const { return text(at(ref).first, at(ref).second); }
    void put(const QString& ref, const QString& value)
    {
        const auto [r, c] = at(ref);
        grid_.setItem(r, c, new QTableWidgetItem(value));
    }
    // Opens the cell's editor with the edit key, enters the text, commits.
    void type(int r, int c, const QString& value)
    {
        grid_.setCurrentCell(r, c);
        QTest::keyClick(&grid_, Qt::Key_F2);
        auto* editor = grid_.viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        editor->setText(value);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::sendPostedEvents(); // the delegate commits by a queued call
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void select(int r0, int c0, int r1, int c1, bool clear = true)
    {
        if (clear)
            grid_.clearSelection();
        grid_.setRangeSelected(QTableWidgetSelectionRange(r0, c0, r1, c1), true);
    }
    QPoint corner(int r, int c) const
    {
        return grid_.visualRect(grid_.model()->index(r, c)).bottomRight() - QPoint(2, 2);
    }
    QPoint centre(int r, int c) const { return grid_.visualRect(grid_.model()->index(r, c)).center(); }
};

void expect_typed(const std::vector<sheet_cases::FormulaCase>& cases)
{
    for (const auto& fc : cases) {
        SCOPED_TRACE(fc.typed.toStdString());
        ExcelGrid grid(12, 60);
        grid.show();
        for (const auto& [ref, value] : fc.cells) {
            const auto [r, c] = at(ref);
            grid.setItem(r, c, new QTableWidgetItem(value));
        }
        const auto [r, c] = at(fc.into);
        if (fc.typed.contains(u'\n')) {
            grid.setItem(r, c, new QTableWidgetItem(fc.typed)); // a line edit cannot hold line breaks
        } else {
            grid.setCurrentCell(r, c);
            QTest::keyClick(&grid, Qt::Key_F2);
            auto* editor = grid.viewport()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            editor->setText(fc.typed);
            QTest::keyClick(editor, Qt::Key_Return);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::sendPostedEvents(); // the delegate commits by a queued call
        }
        const QTableWidgetItem* item = grid.item(r, c);
        EXPECT_EQ(item ? item->text() : QString(), fc.shows);
    }
}

TEST(ExcelGridTyped, LanguageCases)
{
    expect_typed(sheet_cases::language_cases());
}
TEST(ExcelGridTyped, FunctionCases)
{
    expect_typed(sheet_cases::function_cases());
}
TEST(ExcelGridTyped, FurtherCases)
{
    expect_typed(sheet_cases::extra_cases());
}

TEST_F(Sheet, PasteEvaluatesOnceWithEveryReferenceInPlace)
{
    QApplication::clipboard()->setText("=B1*2\t=3\n=B2\t=A2\n=B3\t");
    grid_.setCurrentCell(0, 0);
    select(0, 0, 0, 0);
    grid_.paste_clipboard();
    EXPECT_EQ(text("A1"), "6");
    EXPECT_EQ(text("B1"), "3");
    EXPECT_EQ(text("A2"), "#CIRC!");
    EXPECT_EQ(text("B2"), "#CIRC!");
    EXPECT_EQ(text("A3"), ""); // the trailing tab wrote an empty value

    put("D1", "3");
    QApplication::clipboard()->setText("=D1*2");
    select(0, 4, 0, 4);
    grid_.paste_clipboard();
    EXPECT_EQ(text("E1"), "6.0");
}

TEST_F(Sheet, PasteAppendsRowsDropsOverflowColumnsAndKeepsCarriageReturns)
{
    ExcelGrid small(2, 3);
    QApplication::clipboard()->setText("a\tb\tc\r\nd\ne\n");
    small.setRangeSelected(QTableWidgetSelectionRange(1, 1, 1, 1), true);
    small.paste_clipboard();
    EXPECT_EQ(small.rowCount(), 5);
    EXPECT_EQ(small.columnCount(), 3);
    EXPECT_EQ(small.item(1, 1)->text(), "a");
    EXPECT_EQ(small.item(1, 2)->text(), "b");
    EXPECT_EQ(small.item(2, 1)->text(), "d");
    EXPECT_EQ(small.item(4, 1)->text(), "");
    QApplication::clipboard()->setText("x\ty\r\nz");
    small.clearSelection();
    small.paste_clipboard();
    EXPECT_EQ(small.item(0, 1)->text(), "y\r");
}

TEST_F(Sheet, CopyTakesTheBoundingBoxOfAllRanges)
{
    put("A1", "1");
    put("C3", "x");
    select(0, 0, 0, 0);
    select(2, 2, 2, 2, false);
    grid_.copy_selection();
    EXPECT_EQ(QApplication::clipboard()->text(), "1\t\t\n\t\t\n\t\tx");
    QApplication::clipboard()->setText("kept");
    grid_.clearSelection();
    grid_.copy_selection();
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
}

TEST_F(Sheet, BlockFillRewritesTheSeedAndCountsFromIt)
{
    put("A1", "1.0");
    grid_._fill_rect(0, 0, 0, 0, 3, 0);
    EXPECT_EQ(QStringList({text("A1"), text("A2"), text("A3"), text("A4")}), QStringList({"1", "2", "3", "4"}));
    put("B1", "1");
    put("B2", "5");
    put("B3", "9");
    put("C1", "abc");
    grid_._fill_rect(0, 1, 2, 2, 4, 2);
    EXPECT_EQ(QStringList({text("B1"), text("B2"), text("B3"), text("B4"), text("B5")}),
              QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(text("C5"), "abc");
}

TEST_F(Sheet, FillDownCountsNumbersAndCopiesTexts)
{
    const std::vector<std::pair<QString, QStringList>> cases = {
        {"5", {"6", "7", "8"}},     {"1.5", {"2.5", "3.5", "4.5"}}, {"2.0", {"3", "4", "5"}},
        {"007", {"8", "9", "10"}},  {"-2", {"-1", "0", "1"}},       {QString::fromUtf8("\uFF13"), {"4", "5", "6"}},
        {" 5", {" 5", " 5", " 5"}}, {"1e3", {"1e3", "1e3", "1e3"}}, {"=1+1", {"2", "2", "2"}}};
    for (const auto& [seed, below] : cases) {
        put("A1", seed);
        grid_.blockSignals(true);
        put("A1", seed); // a formula seed stays a formula while it is copied
        grid_.blockSignals(false);
        select(0, 0, 3, 0);
        grid_.fill_down();
        EXPECT_EQ(QStringList({text("A2"), text("A3"), text("A4")}), below) << seed.toStdString();
    }
}

TEST_F(Sheet, AFillSeedBeyondTheDoubleRangeIsLoggedAndStops)
{
    test::TempDataDir data;
    put("A1", QString(400, u'9'));
    select(0, 0, 2, 0);
    grid_.setCurrentCell(0, 0);
    select(0, 0, 2, 0);
    QTest::keyClick(&grid_, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(text("A2"), "");
    EXPECT_TRUE(test::read_bytes(data.file("crash.log")).contains("ExcelGrid.keyPressEvent"));
    EXPECT_THROW(ExcelGrid::_fmt_num(INFINITY), std::domain_error);
    EXPECT_EQ(ExcelGrid::_fmt_num(1e20), "100000000000000000000");
    EXPECT_EQ(ExcelGrid::_fmt_num(0.000015), "1.5e-05");
}

TEST_F(Sheet, DraggingTheCornerFillsTheSourceColumnsAndKeepsTheSelection)
{
    put("A1", "1");
    put("B1", "x");
    put("A2", "7");
    select(0, 0, 1, 1);
    QWidget* vp = grid_.viewport();
    // Outside the 8x8 corner, or with the right button, nothing starts.
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, corner(1, 1) - QPoint(8, 0));
    EXPECT_FALSE(grid_.fill_dragging());
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, corner(1, 1) - QPoint(8, 0));
    select(0, 0, 1, 1);
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, corner(1, 1));
    ASSERT_TRUE(grid_.fill_dragging());
    QTest::mouseMove(vp, centre(3, 1));
    QTest::mouseMove(vp, centre(4, 1));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, QPoint(-50, -50));
    EXPECT_FALSE(grid_.fill_dragging());
    EXPECT_EQ(QStringList({text("A1"), text("A2"), text("A3"), text("A4"), text("A5")}),
              QStringList({"1", "2", "3", "4", "5"}));
    EXPECT_EQ(text("B5"), "x");
    const auto ranges = grid_.selectedRanges();
    ASSERT_EQ(ranges.size(), 1);
    EXPECT_EQ(ranges[0].bottomRow(), 1);
    EXPECT_EQ(ranges[0].rightColumn(), 1);
    // A press on the handle released without moving fills nothing.
    put("A2", "keep");
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, corner(1, 1));
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, corner(1, 1));
    EXPECT_EQ(text("A2"), "keep");
}

TEST_F(Sheet, KeysAndMenuReachTheCommands)
{
    put("A1", "a");
    put("B1", "b");
    select(0, 0, 0, 1);
    QTest::keyClick(&grid_, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "a\tb");
    QTest::keyClick(&grid_, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(text("A1"), "");
    EXPECT_EQ(text("B1"), "");

    QStringList entries;
    grid_.set_menu_runner([&](QMenu& menu, const QPoint&) -> QAction* {
        for (QAction* a : menu.actions())
            entries << a->text();
        return menu.actions().at(2);
    });
    grid_.clearSelection();
    select(8, 0, 8, 0);
    select(2, 0, 5, 0, false);
    for (int r = 0; r < 12; ++r)
        put(QStringLiteral("A%1").arg(r + 1), QString::number(r));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), grid_.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(grid_.viewport(), &event);
    EXPECT_EQ(entries, QStringList({"复制", "粘贴", "删除选中行", "向下填充", "清除"}));
    EXPECT_EQ(grid_.rowCount(), 7);
    QStringList left;
    for (int r = 0; r < grid_.rowCount(); ++r)
        left << text(r, 0);
    EXPECT_EQ(left, QStringList({"0", "1", "6", "7", "9", "10", "11"}));
}

TEST_F(Sheet, RowsLiftWhileEditingWithTheInstalledDelegate)
{
    grid_.set_row_heights(30, 20);
    grid_.setItemDelegate(new ExcelGridEditorDelegate(&grid_));
    grid_.setCurrentCell(2, 0);
    QTest::keyClick(&grid_, Qt::Key_F2);
    EXPECT_EQ(grid_.verticalHeader()->sectionSize(2), 30);
    auto* editor = grid_.viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->styleSheet().contains("background-color: #ffffff; color: #333333; border: 1px solid #4a86ff;"));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_EQ(grid_.verticalHeader()->sectionSize(2), 20);
    EXPECT_EQ(grid_.edit_row(), -1);
    grid_.verticalHeader()->resizeSection(3, 35);
    grid_.setCurrentCell(3, 0);
    QTest::keyClick(&grid_, Qt::Key_F2);
    EXPECT_EQ(grid_.verticalHeader()->sectionSize(3), 35);
    EXPECT_EQ(grid_.edit_row(), -1);
}

TEST_F(Sheet, TypingPlainTextKeepsItAndLeadingBlankFormulasStay)
{
    type(0, 0, " =1+1");
    EXPECT_EQ(text("A1"), " =1+1");
    type(0, 1, "=A1*3");
    EXPECT_EQ(text("B1"), "6");
    type(0, 2, "=\"=1+2\"");
    EXPECT_EQ(text("C1"), "3");
}

// The recalculation pass visits an index of formula cells; it follows rows
// inserted and removed above them and texts written with signals blocked.
TEST_F(Sheet, TheFormulaIndexFollowsRowsAndQuietWrites)
{
    grid_.blockSignals(true);
    put("A10", "=1+1");
    put("B10", "=2+2");
    put("A3", "=3+3");
    put("A3", "plain");
    grid_.blockSignals(false);
    select(1, 0, 2, 0);
    grid_.delete_selected_rows();
    grid_.insertRow(0);
    grid_.insertRow(0);
    grid_.insertRow(12);
    grid_._recalculate();
    EXPECT_EQ(text("A10"), "2");
    EXPECT_EQ(text("B10"), "4");
    EXPECT_EQ(grid_.rowCount(), 13);
}

// A grid destroyed while a cell still holds a formula text (written with
// signals blocked, never evaluated) leaves the heap intact for the next one.
TEST(ExcelGridLife, DestroyingAGridWithAFormulaTextLeavesTheHeapIntact)
{
    for (int round = 0; round < 3; ++round) {
        auto grid = std::make_unique<ExcelGrid>(40, 8);
        grid->blockSignals(true);
        for (int r = 0; r < 40; ++r)
            grid->setItem(r, r % 8, new QTableWidgetItem(QStringLiteral("=A%1+1").arg(r + 2)));
        grid->blockSignals(false);
        grid.reset();
    }
    ExcelGrid last(2, 2);
    last.setItem(0, 0, new QTableWidgetItem("=1+1"));
    EXPECT_EQ(last.item(0, 0)->text(), "2");
}

// One command's evaluation shares one budget: the formula cells past it
// show the bound's text and keep their formulas aside, the next command
// evaluates them again (also after rows moved them), and a write into such
// a cell replaces its formula.
TEST(ExcelGridBudget, CellsPastTheCommandBudgetWaitForTheNextEdit)
{
    const auto formula = [](int i) { return QStringLiteral("=COUNT(B1:B1000)+%1").arg(i); };
    ExcelGrid unbounded(1, 1);
    std::vector<QString> expected;
    for (int i = 0; i < 6; ++i) {
        unbounded.setItem(0, 0, new QTableWidgetItem(formula(i)));
        expected.push_back(unbounded.item(0, 0)->text());
        ASSERT_NE(expected.back(), "#ERR!");
    }
    ExcelGrid grid(8, 3);
    grid.set_pass_budget(2500, std::chrono::hours(1)); // about two of these formulas
    QStringList lines;
    for (int i = 0; i < 6; ++i)
        lines << formula(i);
    QApplication::clipboard()->setText(lines.join(u'\n'));
    grid.setCurrentCell(0, 0);
    grid.paste_clipboard();
    const auto column = [&grid](int from) {
        QStringList texts;
        for (int r = from; r < from + 6; ++r)
            texts << grid.item(r, 0)->text();
        return texts;
    };
    EXPECT_EQ(column(0), QStringList({expected[0], expected[1], "#ERR!", "#ERR!", "#ERR!", "#ERR!"}));
    EXPECT_EQ(grid.deferred_formulas().size(), 4u);
    EXPECT_EQ(grid.deferred_formulas().at({2, 0}), formula(2));

    grid.insertRow(0);
    grid.setItem(7, 2, new QTableWidgetItem("edit"));
    EXPECT_EQ(column(1), QStringList({expected[0], expected[1], expected[2], expected[3], "#ERR!", "#ERR!"}));

    grid.item(5, 0)->setText("plain");
    EXPECT_EQ(column(1), QStringList({expected[0], expected[1], expected[2], expected[3], "plain", expected[5]}));
    EXPECT_TRUE(grid.deferred_formulas().empty());
}

TEST(ExcelGridBudget, TheClockEndsABudgetOnceItsTimeIsSpent)
{
    SheetPassBudget no_time(1'000'000, std::chrono::milliseconds(0));
    EXPECT_TRUE(no_time.spend(255));
    EXPECT_FALSE(no_time.spend(1)); // the first look at the clock
    EXPECT_TRUE(no_time.exhausted());
    SheetPassBudget few_units(10, std::chrono::hours(1));
    EXPECT_TRUE(few_units.spend(10));
    EXPECT_FALSE(few_units.spend(1));
    EXPECT_FALSE(few_units.spend(0)); // spent stays spent
}

// A ring of a thousand formula cells, pasted at once, ends in error texts
// rather than a hang; the recalculation after it still runs.
TEST_F(Sheet, ARingOfAThousandCellsEndsInErrorTexts)
{
    ExcelGrid ring(1000, 1);
    QStringList lines;
    for (int r = 0; r < 1000; ++r)
        lines << QStringLiteral("=A%1").arg((r + 1) % 1000 + 1);
    QApplication::clipboard()->setText(lines.join(u'\n'));
    ring.paste_clipboard();
    for (int r : {0, 500, 999})
        EXPECT_TRUE(ring.item(r, 0)->text() == "#ERR!" || ring.item(r, 0)->text() == "#CIRC!") << r;
    ring.item(10, 0)->setText("=1+1");
    EXPECT_EQ(ring.item(10, 0)->text(), "2");
}

} // namespace
} // namespace brindle
