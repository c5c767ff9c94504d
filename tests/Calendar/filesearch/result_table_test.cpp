// The result table: column fit, user drags, its own sort, drag-out data and
// the raised editing row.
#include "Calendar/filesearch/edit_opaque_delegate.h"
#include "Calendar/filesearch/file_search_constants.h"
#include "Calendar/filesearch/result_item.h"
#include "Calendar/filesearch/result_table.h"
#include "Calendar/filesearch/square_preview.h"

#include <QHeaderView>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QImage>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

#include "Calendar/filesearch/qstring_print.h"

namespace brindle {
namespace {

using Widths = std::array<int, 4>;

TEST(ResultColumns, FitFillsTheViewportAndShrinksFixedColumnsLast)
{
    struct Case {
        int vw;
        QMap<int, int> manual;
        std::optional<int> size_w;
        Widths expected;
    };
    const std::vector<Case> cases = {
        {1000, {}, {}, {445, 297, 108, 150}},
        {300, {}, {}, {48, 32, 108, 112}},
        {150, {}, {}, {34, 24, 46, 46}},
        {50, {}, {}, {1, 1, 46, 46}},
        {173, {}, {}, {48, 32, 47, 46}},
        {172, {}, {}, {48, 32, 46, 46}},
        {1000, {{0, 400}}, {}, {400, 342, 108, 150}},
        {1000, {{0, 900}}, {}, {900, 8, 46, 46}},
        {1000, {{0, 300}, {1, 200}}, {}, {300, 200, 108, 392}},
        {1000, {{0, 300}, {1, 200}, {2, 120}, {3, 100}}, {}, {300, 200, 120, 100}},
        {500, {{2, 200}}, 200, {90, 60, 200, 150}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResultTable::_fit_widths(c.vw, c.manual, c.size_w, std::nullopt), c.expected) << c.vw;
}

class ShownTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        table_.setColumnCount(4);
        table_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        table_.set_left_button_held([this] { return left_held_; });
        table_.resize(1000 + 2 * table_.frameWidth(), 300);
        table_.show();
        table_._apply_columns(true);
    }
    Widths widths() const
    {
        return {table_.columnWidth(0), table_.columnWidth(1), table_.columnWidth(2), table_.columnWidth(3)};
    }
    void drag(int column, int width)
    {
        left_held_ = true;
        table_.horizontalHeader()->resizeSection(column, width);
        left_held_ = false;
    }
    ResultTable table_;
    bool left_held_ = false;
};

TEST_F(ShownTable, UserDragsRefitTheOthersAndResizesResetTheRatio)
{
    ASSERT_EQ(table_.viewport()->width(), 1000);
    EXPECT_EQ(widths(), (Widths{445, 297, 108, 150}));
    drag(0, 400);
    EXPECT_EQ(widths(), (Widths{400, 342, 108, 150}));
    drag(2, 200);
    // A resize brings name and folder back to 3:2; the dragged size stays.
    table_._apply_columns(true);
    EXPECT_EQ(widths(), (Widths{390, 260, 200, 150}));
    EXPECT_EQ(table_.user_widths().keys(), QList<int>({2}));

    // Resizes without the left button, the table's own fits while the button
    // is held, and resizes while hidden are not the user's.
    table_.horizontalHeader()->resizeSection(3, 90);
    left_held_ = true;
    table_.resize(900 + 2 * table_.frameWidth(), 300);
    table_._apply_columns(true);
    left_held_ = false;
    table_.hide();
    drag(3, 70);
    table_.show();
    table_._apply_columns(true);
    EXPECT_EQ(widths(), (Widths{330, 220, 200, 150}));
    EXPECT_EQ(table_.user_widths().keys(), QList<int>({2}));
}

TEST_F(ShownTable, RestoredWidthsAreNotTheUsersDragAndUnusableOnesAreDroppedByTheFit)
{
    // The page stores widths only while resize_by_user() holds.
    std::vector<bool> by_user;
    QObject::connect(table_.horizontalHeader(), &QHeaderView::sectionResized, &table_,
                     [&] { by_user.push_back(table_.resize_by_user()); });
    left_held_ = true;
    table_.restore_widths({300, 200, 120, 90}, {{5, 100}, {1, 0}, {-1, 30}, {3, 120}});
    EXPECT_EQ(by_user, std::vector<bool>(4, false));
    EXPECT_TRUE(table_.resize_by_user());
    left_held_ = false;
    EXPECT_EQ(widths(), (Widths{300, 200, 120, 90}));
    table_._apply_columns();
    EXPECT_EQ(table_.user_widths(), (QMap<int, int>{{3, 120}}));
    EXPECT_EQ(widths(), (Widths{463, 309, 108, 120}));
}

// name | dir | size text (+ stored bytes or none) | time (+ stored seconds or none)
void fill(ResultTable& t, const std::vector<std::array<QVariant, 4>>& rows)
{
    t.setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        auto* name = new QTableWidgetItem(rows[r][0].toString());
        name->setData(Qt::UserRole, "/d/" + rows[r][0].toString());
        t.setItem(r, 0, name);
        t.setItem(r, 1, new QTableWidgetItem(rows[r][1].toString()));
        auto* size = new QTableWidgetItem(rows[r][2].toString());
        t.setItem(r, 2, size);
        if (!rows[r][3].isNull()) {
            auto* time = new QTableWidgetItem(QStringLiteral("t"));
            time->setData(SORT_ROLE, rows[r][3]);
            t.setItem(r, 3, time);
        }
    }
}

QStringList names(const ResultTable& t)
{
    QStringList out;
    for (int r = 0; r < t.rowCount(); ++r)
        out.append(t.item(r, 0)->text());
    return out;
}

TEST(ResultSort, KeysOrderNumbersBeforeTextsAndSizesByBytes)
{
    ResultTable t;
    t.setColumnCount(4);
    fill(t,
         {{"a.txt", "x", "2.3 GB", 30.0},
          {"B.txt", "y", "800 KB", QVariant()},
          {"Z", "z", "1.5 MB", 10.0},
          {"c", "w", "junk", 20.0}});
    t.sortItems(2);
    EXPECT_EQ(names(t), QStringList({"c", "B.txt", "Z", "a.txt"}));
    t.sortItems(0);
    EXPECT_EQ(names(t), QStringList({"B.txt", "Z", "a.txt", "c"}));
    t.sortItems(3); // stored times first, the cell without an item last
    EXPECT_EQ(names(t), QStringList({"Z", "c", "a.txt", "B.txt"}));
    t.sortItems(3, Qt::DescendingOrder);
    EXPECT_EQ(names(t), QStringList({"B.txt", "a.txt", "c", "Z"}));

    // Equal keys keep their order ascending and mirror it descending.
    ResultTable eq;
    eq.setColumnCount(4);
    fill(eq, {{"A", "same", "", QVariant()}, {"B", "same", "", QVariant()}, {"C", "same", "", QVariant()}});
    eq.sortItems(1);
    EXPECT_EQ(names(eq), QStringList({"A", "B", "C"}));
    eq.sortItems(1, Qt::DescendingOrder);
    EXPECT_EQ(names(eq), QStringList({"C", "B", "A"}));
}

TEST(ResultSort, OutOfRangeColumnsChangeNothingAndTheArrowEchoIsMarked)
{
    ResultTable t;
    t.setColumnCount(4);
    fill(t, {{"b", "", "", QVariant()}, {"a", "", "", QVariant()}});
    t.horizontalHeader()->setSortIndicator(1, Qt::DescendingOrder);
    t.sortItems(-1);
    t.sortItems(4);
    EXPECT_EQ(names(t), QStringList({"b", "a"}));
    EXPECT_EQ(t.horizontalHeader()->sortIndicatorSection(), 1);

    std::vector<bool> flag_during_echo;
    QObject::connect(t.horizontalHeader(), &QHeaderView::sortIndicatorChanged, &t,
                     [&](int, Qt::SortOrder) { flag_during_echo.push_back(t.setting_sort_indicator()); });
    t.sortItems(0);
    EXPECT_EQ(flag_during_echo, std::vector<bool>({true}));
    EXPECT_FALSE(t.setting_sort_indicator());
    EXPECT_EQ(names(t), QStringList({"a", "b"}));
}

TEST(ResultSort, SelectionCurrentCellAndScrollSurviveWithoutSignals)
{
    ResultTable t;
    t.setColumnCount(4);
    t.setSelectionBehavior(QAbstractItemView::SelectRows);
    t.setSelectionMode(QAbstractItemView::ExtendedSelection);
    std::vector<std::array<QVariant, 4>> rows;
    for (int i = 0; i < 60; ++i)
        rows.push_back({QStringLiteral("f%1").arg(59 - i, 2, 10, QLatin1Char('0')), "", "", double(i)});
    fill(t, rows);
    t.resize(400, 200);
    t.show();
    t.setCurrentCell(5, 1);
    t.setRangeSelected(QTableWidgetSelectionRange(2, 0, 2, 3), true);
    t.setRangeSelected(QTableWidgetSelectionRange(5, 0, 5, 3), true);
    t.verticalScrollBar()->setValue(7);
    QSignalSpy selection(&t, &QTableWidget::itemSelectionChanged);
    QSignalSpy changed(&t, &QTableWidget::itemChanged);
    t.freeze_updates();
    t.sortItems(0);
    EXPECT_FALSE(t.updatesEnabled()); // a refresh pass holds painting off
    t.thaw_updates();
    EXPECT_EQ(selection.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    QStringList selected;
    for (QTableWidgetItem* it : t.selectedItems())
        if (it->column() == 0)
            selected.append(it->text());
    selected.sort();
    EXPECT_EQ(selected, QStringList({"f54", "f57"}));
    // The current cell was in the folder column: the upper selected row takes it.
    EXPECT_EQ(t.item(t.currentRow(), 0)->text(), "f54");
    EXPECT_EQ(t.currentColumn(), 1);
    EXPECT_EQ(t.verticalScrollBar()->value(), 7);
}

// Rows of the page's own cells: name with path, folder, size with bytes.
void fill_ranked(ResultTable& t, const QStringList& names)
{
    t.setRowCount(int(names.size()));
    for (int r = 0; r < int(names.size()); ++r) {
        auto* name = new ResultItem(names[r]);
        name->setData(Qt::UserRole, "/d/" + names[r]);
        name->setFlags(name->flags() | Qt::ItemIsEditable);
        t.setItem(r, 0, name);
        t.setItem(r, 1, new ResultItem(QStringLiteral("/d")));
        auto* size = new ResultItem(QStringLiteral("%1 B").arg(r));
        size->setData(SORT_ROLE, r);
        t.setItem(r, 2, size);
        t.setItem(r, 3, new ResultItem(QStringLiteral("t")));
    }
}

TEST(ResultSort, ItemsMoveWhileRowNumbersOfAnUnmatchedSelectionAndTheEditedRowStay)
{
    ResultTable t;
    t.setColumnCount(4);
    t.setSelectionBehavior(QAbstractItemView::SelectRows);
    t.setSelectionMode(QAbstractItemView::ExtendedSelection);
    fill_ranked(t, {"d", "b", "a", "c"});
    std::vector<QTableWidgetItem*> before;
    for (int r = 0; r < 4; ++r)
        before.push_back(t.item(r, 0));
    t.sortItems(0);
    EXPECT_EQ(names(t), QStringList({"a", "b", "c", "d"}));
    // The same items, moved: none copied, none lost.
    EXPECT_EQ(t.item(0, 0), before[2]);
    EXPECT_EQ(t.item(3, 0), before[0]);
    EXPECT_EQ(t.item(3, 2)->text(), "0 B");

    // A current cell without a selected file keeps its row and column numbers.
    t.selectionModel()->setCurrentIndex(t.model()->index(1, 2), QItemSelectionModel::Clear);
    t.sortItems(0, Qt::DescendingOrder);
    EXPECT_EQ(names(t), QStringList({"d", "c", "b", "a"}));
    EXPECT_EQ(t.currentRow(), 1);
    EXPECT_EQ(t.currentColumn(), 2);
    EXPECT_TRUE(t.selectedItems().isEmpty());

    // The row raised for an open editor follows its file through a sort.
    t.row_lift().set_heights(30, 20);
    for (int r = 0; r < 4; ++r)
        t.setRowHeight(r, 20);
    t.show();
    t.setCurrentCell(0, 0); // "d", selected as a whole row
    t.editItem(t.item(0, 0));
    ASSERT_EQ(t.row_lift().row(), 0);
    t.sortItems(0);
    EXPECT_EQ(t.item(3, 0)->text(), "d");
    EXPECT_EQ(t.row_lift().row(), 3);
    EXPECT_EQ(t.rowHeight(3), 30);
    EXPECT_EQ(t.rowHeight(0), 20);
    EXPECT_NE(t.indexWidget(t.model()->index(3, 0)), nullptr); // the editor stayed open on it
}

TEST(ResultDelegate, CachedTextsPaintTheSamePixelsAsTheStyle)
{
    ResultTable t;
    t.setColumnCount(4);
    t.setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* delegate = new EditOpaqueDelegate(&t, &t);
    t.setItemDelegate(delegate);
    t.setRowCount(6);
    for (int r = 0; r < 6; ++r) {
        auto* name =
            new ResultItem(r == 4 ? QStringLiteral("季度报告.docx")
                                  : QStringLiteral("report_%1 with a long name that is cut 季度报告.docx").arg(r));
        name->setFlags(name->flags() | Qt::ItemIsUserCheckable);
        name->setCheckState(r % 2 ? Qt::Checked : Qt::Unchecked);
        t.setItem(r, 0, name);
        t.setItem(r, 1, new ResultItem(QStringLiteral("/home/user/文档/Projects %1").arg(r)));
        auto* size = new ResultItem(QStringLiteral("%1.5 MB").arg(r * 37));
        size->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t.setItem(r, 2, size);
        auto* time = new ResultItem(QStringLiteral("2026-12-1%1 08:3%1").arg(r));
        time->setTextAlignment(Qt::AlignCenter);
        t.setItem(r, 3, time);
    }
    t.resize(520, 200);
    for (int c = 0; c < 4; ++c)
        t.setColumnWidth(c, QList<int>{150, 120, 60, 120}[c]);
    t.show();
    t.selectRow(2);
    delegate->set_cached_text(false);
    const QImage by_style = t.viewport()->grab().toImage();
    delegate->set_cached_text(true);
    const QImage cached = t.viewport()->grab().toImage();
    const QImage again = t.viewport()->grab().toImage(); // from the cache's second use
    EXPECT_EQ(cached, by_style);
    EXPECT_EQ(again, by_style);
}

TEST(ResultDelegate, CheckBoxesStayLightOnTheTransparentPageTable)
{
    QWidget page;
    page.setAttribute(Qt::WA_TranslucentBackground);
    ResultTable t(&page);
    t.setStyleSheet(QStringLiteral("QTableWidget { background-color: transparent; }"));
    t.setColumnCount(1);
    t.setItemDelegate(new EditOpaqueDelegate(&t, &t));
    t.setRowCount(2);
    for (int r = 0; r < 2; ++r) {
        auto* name = new ResultItem(QStringLiteral("报告_%1.txt").arg(r));
        name->setFlags(name->flags() | Qt::ItemIsUserCheckable);
        name->setCheckState(r ? Qt::Checked : Qt::Unchecked);
        t.setItem(r, 0, name);
    }
    t.resize(300, 120);
    t.setColumnWidth(0, 280);
    page.show();
    const QImage shot = t.viewport()->grab().toImage();
    for (int r = 0; r < 2; ++r) {
        QStyleOptionViewItem opt;
        opt.initFrom(&t);
        opt.rect = t.visualRect(t.model()->index(r, 0));
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        opt.widget = &t;
        const QRect box = t.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, &t);
        ASSERT_GE(box.width(), 8) << r;
        int light = 0;
        int dark = 0;
        for (int y = box.top() + 2; y < box.bottom() - 1; ++y)
            for (int x = box.left() + 2; x < box.right() - 1; ++x)
                (qGray(shot.pixel(x, y)) > 200 ? light : dark) += 1;
        EXPECT_GT(light, dark) << "row " << r;
        if (r == 1)
            EXPECT_GT(dark, 0) << "the checked box shows its mark";
        else
            EXPECT_EQ(dark, 0) << "the unchecked box is empty";
    }
}

TEST(ResultDrag, MimeListsEachFileOnceWithUrlsAndCrLfText)
{
    ResultTable t;
    t.setColumnCount(4);
    t.setRowCount(4);
    const QStringList paths = {"/d/One.txt", "/d/one.txt", "/d/One.txt", "/d/two"};
    QList<QTableWidgetItem*> items;
    for (int r = 0; r < 4; ++r) {
        auto* name = new QTableWidgetItem("n");
        name->setData(Qt::UserRole, paths[r]);
        t.setItem(r, 0, name);
        t.setItem(r, 1, new QTableWidgetItem("dir"));
        items << t.item(r, 1) << name;
    }
    std::unique_ptr<QMimeData> data(t.mimeData(items));
    // On this host names that differ in case are two files.
    EXPECT_EQ(data->urls(),
              QList<QUrl>({QUrl::fromLocalFile("/d/One.txt"), QUrl::fromLocalFile("/d/one.txt"),
                           QUrl::fromLocalFile("/d/two")}));
    EXPECT_EQ(data->text(), "/d/One.txt\r\n/d/one.txt\r\n/d/two");
    EXPECT_TRUE(data->hasFormat("text/uri-list"));

    std::unique_ptr<QMimeData> empty(t.mimeData({t.item(0, 1)}));
    EXPECT_FALSE(empty->hasUrls());
    EXPECT_FALSE(empty->hasText());
}

TEST(ResultEdit, RowIsRaisedOnlyWhileItsEditorIsOpen)
{
    ResultTable t;
    t.setColumnCount(4);
    t.setRowCount(2);
    t.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    auto* name = new QTableWidgetItem("a");
    t.setItem(0, 0, name);
    auto* dir = new QTableWidgetItem("d");
    dir->setFlags(dir->flags() & ~Qt::ItemIsEditable);
    t.setItem(0, 1, dir);
    t.row_lift().set_heights(30, 20);
    t.setRowHeight(0, 20);
    t.show();
    t.editItem(dir);
    EXPECT_EQ(t.rowHeight(0), 20);
    EXPECT_EQ(t.row_lift().row(), -1);
    t.editItem(name);
    EXPECT_EQ(t.rowHeight(0), 30);
    EXPECT_EQ(t.row_lift().row(), 0);
    t._restore_edit_row();
    EXPECT_EQ(t.rowHeight(0), 20);
    EXPECT_EQ(t.row_lift().row(), -1);
}

TEST(ResultEdit, TheEditKeyRenamesTheCurrentRowsFileAheadOfAWindowShortcut)
{
    ResultTable t;
    t.setColumnCount(4);
    t.setSelectionBehavior(QAbstractItemView::SelectRows);
    t.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    fill_ranked(t, {"a", "b"});
    for (int r = 0; r < 2; ++r)
        t.item(r, 1)->setFlags(t.item(r, 1)->flags() & ~Qt::ItemIsEditable);
    int settings_opened = 0;
    QShortcut window_key(QKeySequence(Qt::Key_F2), &t);
    QObject::connect(&window_key, &QShortcut::activated, [&] { ++settings_opened; });
    t.show();
    t.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&t));
    t.setFocus();
    t.setCurrentCell(1, 1); // the folder cell of "b"
    QTest::keyClick(&t, Qt::Key_F2);
    EXPECT_EQ(settings_opened, 0);
    EXPECT_NE(t.indexWidget(t.model()->index(1, 0)), nullptr); // the name's editor

    // A row whose name cannot be edited leaves the key to the window.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    t.item(0, 0)->setFlags(t.item(0, 0)->flags() & ~Qt::ItemIsEditable);
    t.setFocus();
    t.setCurrentCell(0, 1);
    QTest::keyClick(&t, Qt::Key_F2);
    EXPECT_EQ(settings_opened, 1);
    EXPECT_EQ(t.indexWidget(t.model()->index(0, 0)), nullptr);
}

TEST(SquarePreviewBox, KeepsItsSideAtLeastTwoHundred)
{
    SquarePreview p;
    p.show();
    EXPECT_EQ(p.heightForWidth(150), 200);
    EXPECT_EQ(p.heightForWidth(300), 300);
    p.resize(300, 120);
    EXPECT_EQ(p.height(), 300);
    p.resize(150, 300);
    EXPECT_EQ(p.height(), 200);
}

} // namespace
} // namespace brindle
