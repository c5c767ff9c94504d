#include "Calendar/core/widgets/list_manager_helpers.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace brindle;

namespace {

// A visible tree of `rows` one-column records whose ids are in the user role.
std::unique_ptr<QTreeWidget> make_tree(int rows)
{
    auto tree = std::make_unique<QTreeWidget>();
    tree->setColumnCount(2);
    for (int i = 0; i < rows; ++i) {
        auto* item = new QTreeWidgetItem(tree.get(), {QStringLiteral("任务 %1").arg(i), QStringLiteral("x")});
        item->setData(0, Qt::UserRole, i + 1);
    }
    tree->resize(300, 400);
    tree->show();
    return tree;
}

TEST(MgrSelectedItems, SelectionElseCurrentElseNothing)
{
    auto tree = make_tree(5);
    _mgr_enable_row_multiselect(tree.get());
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
    EXPECT_TRUE(_mgr_selected_items(tree.get()).isEmpty());

    tree->setCurrentItem(tree->topLevelItem(2), 0, QItemSelectionModel::NoUpdate);
    EXPECT_EQ(_mgr_selected_items(tree.get()), QList<QTreeWidgetItem*>{tree->topLevelItem(2)});

    tree->topLevelItem(0)->setSelected(true);
    tree->topLevelItem(4)->setSelected(true);
    const auto picked = _mgr_selected_items(tree.get());
    EXPECT_EQ(picked.size(), 2);
    EXPECT_FALSE(picked.contains(tree->topLevelItem(2)));

    EXPECT_TRUE(_mgr_selected_items(static_cast<QTreeWidget*>(nullptr)).isEmpty());
}

TEST(MgrSelectedItems, TableCurrentCellCountsWhenNothingIsSelected)
{
    QTableWidget table(2, 1);
    table.setItem(0, 0, new QTableWidgetItem(QStringLiteral("笔记")));
    table.setItem(1, 0, new QTableWidgetItem(QStringLiteral("草稿")));
    table.setCurrentCell(1, 0, QItemSelectionModel::NoUpdate);
    EXPECT_EQ(_mgr_selected_items(&table), QList<QTableWidgetItem*>{table.item(1, 0)});
}

TEST(MgrMultiselect, DragSelectsWholeRowsAndCtrlClickAdds)
{
    auto tree = make_tree(8);
    _mgr_enable_row_multiselect(tree.get());
    EXPECT_EQ(tree->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tree.get()));

    QWidget* vp = tree->viewport();
    auto center = [&](int row) { return tree->visualItemRect(tree->topLevelItem(row)).center(); };
    QTest::mousePress(vp, Qt::LeftButton, {}, center(0));
    for (int row = 1; row <= 4; ++row) {
        QMouseEvent move(QEvent::MouseMove, center(row), vp->mapToGlobal(center(row)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }
    QTest::mouseRelease(vp, Qt::LeftButton, {}, center(4));
    EXPECT_EQ(tree->selectionModel()->selectedRows().size(), 5);
    EXPECT_EQ(tree->selectionModel()->selectedIndexes().size(), 10); // whole rows: both columns

    QTest::mouseClick(vp, Qt::LeftButton, Qt::ControlModifier, center(6));
    EXPECT_EQ(tree->selectionModel()->selectedRows().size(), 6);
}

TEST(MgrNavButtons, ScrollOnlyAndKeepSelection)
{
    auto tree = make_tree(200);
    auto [top, bottom] = _mgr_nav_buttons(tree.get());
    std::unique_ptr<QPushButton> own_top(top), own_bottom(bottom);
    EXPECT_EQ(top->text(), QStringLiteral("顶部"));
    EXPECT_EQ(top->toolTip(), QStringLiteral("滚动到列表顶部"));
    EXPECT_EQ(bottom->text(), QStringLiteral("底部"));
    EXPECT_EQ(bottom->toolTip(), QStringLiteral("滚动到列表底部"));
    EXPECT_EQ(top->parent(), nullptr);

    tree->setCurrentItem(tree->topLevelItem(10));
    QScrollBar* bar = tree->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    bottom->click();
    EXPECT_EQ(bar->value(), bar->maximum());
    top->click();
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(10));
    EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{tree->topLevelItem(10)});

    tree.reset();
    bottom->click(); // the view is gone: nothing happens
    _mgr_scroll_end(nullptr, true);
    _mgr_enable_row_multiselect(nullptr);
}

} // namespace
