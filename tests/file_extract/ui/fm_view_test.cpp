// The grid view driven by QTest: the fill handle's drag and double-click,
// keys and menu, the raised editing row, and the delegate's pixels.
#include "file_extract/ui/fm_highlight_delegate.h"
#include "file_extract/ui/fm_table_view.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace brindle {
namespace {

const QStringList kViewColumns = {"路径/关键字", "文件名/新文件名", "文件夹", "查看文件", "文件内容"};

class FmView : public ::testing::Test {
protected:
    FMTableView view;
    FMTableModel* model = nullptr;

    void SetUp() override
    {
        model = new FMTableModel(kViewColumns, &view);
        view.setModel(model);
        view.setRowCount(30);
        view.verticalHeader()->setDefaultSectionSize(20);
        view.setItemDelegate(new FmRowColHighlightDelegate(&view, &view));
        view.resize(700, 500);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    void select(int r0, int c0, int r1, int c1)
    {
        view.selectionModel()->select(QItemSelection(model->index(r0, c0), model->index(r1, c1)),
                                      QItemSelectionModel::ClearAndSelect);
    }
    QPoint centre(int r, int c) const { return view.visualRect(model->index(r, c)).center(); }
};

TEST_F(FmView, DraggingTheHandleFillsWithOneNotification)
{
    model->set_cell(0, 1, "A1");
    select(0, 1, 0, 1);
    const auto handle = view._fm_fill_handle_rect();
    ASSERT_TRUE(handle);
    const QRect cell = view.visualRect(model->index(0, 1));
    EXPECT_EQ(handle->center(), cell.bottomRight());
    QSignalSpy spy(model, &QAbstractItemModel::dataChanged);
    QWidget* vp = view.viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, handle->center());
    ASSERT_TRUE(view.fill_drag());
    QTest::mouseMove(vp, centre(1, 1));
    QMouseEvent move(QEvent::MouseMove, QPointF(centre(3, 1)), vp->mapToGlobal(QPointF(centre(3, 1))), Qt::NoButton,
                     Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(vp, &move);
    // A right-button release keeps the drag going.
    QTest::mouseRelease(vp, Qt::RightButton, Qt::NoModifier, centre(3, 1));
    EXPECT_TRUE(view.fill_drag());
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, centre(20, 1));
    EXPECT_FALSE(view.fill_drag());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ((QStringList{model->cell(1, 1), model->cell(2, 1), model->cell(3, 1), model->cell(4, 1)}),
              (QStringList{"A2", "A3", "A4", ""}));
    // The selection stayed on the source cell.
    EXPECT_EQ(view._fm_sel_bounds_cheap(), (SelectionBounds{0, 0, 1, 1}));
}

TEST_F(FmView, DoubleClickOnTheHandleFillsDownAlongTheData)
{
    for (int r = 0; r < 10; ++r)
        model->set_cell(r, 0, QStringLiteral("/p/%1").arg(r));
    model->set_cell(0, 2, "x");
    select(0, 2, 0, 2);
    const QPoint at = view._fm_fill_handle_rect()->center();
    QSignalSpy spy(model, &QAbstractItemModel::dataChanged);
    QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(model->cell(9, 2), "x");
    EXPECT_EQ(model->cell(10, 2), "");
}

TEST_F(FmView, KeysRunTheirCommands)
{
    model->set_cells_batch({{0, 0, "a"}, {0, 1, "b"}, {1, 0, "7"}});
    select(0, 0, 0, 1);
    QApplication::clipboard()->clear();
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "a\tb");
    select(1, 0, 3, 0);
    QTest::keyClick(&view, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(model->cell(3, 0), "9");
    QTest::keyClick(&view, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(model->cell(2, 0), "");
    select(5, 2, 5, 2);
    QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(model->cell(5, 2), "a");
    EXPECT_EQ(model->cell(5, 4), "");  // "b" landed on the link column and was dropped
}

TEST_F(FmView, MenuOffersFiveEntries)
{
    QStringList texts;
    QString chosen = QStringLiteral("删除选中行");
    view.set_menu_runner([&](QMenu& menu, const QPoint&) -> QAction* {
        QAction* pick = nullptr;
        for (QAction* a : menu.actions()) {
            texts << a->text();
            if (a->text() == chosen)
                pick = a;
        }
        return pick;
    });
    model->set_cell(2, 0, "r2");
    model->set_cell(3, 0, "r3");
    select(2, 0, 2, 0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre(2, 0), view.viewport()->mapToGlobal(centre(2, 0)));
    QApplication::sendEvent(view.viewport(), &event);
    EXPECT_EQ(texts, (QStringList{"复制", "粘贴", "删除选中行", "向下填充", "清除"}));
    EXPECT_EQ(model->cell(2, 0), "r3");
    chosen.clear();  // dismissed: nothing changes
    QApplication::sendEvent(view.viewport(), &event);
    EXPECT_EQ(model->cell(2, 0), "r3");
}

TEST_F(FmView, AnEditedRowIsRaisedAndComesBackCompact)
{
    view.set_row_heights(22, 14);
    view.verticalHeader()->setMinimumSectionSize(1);
    view.verticalHeader()->setDefaultSectionSize(14);
    for (int r = 0; r < 3; ++r)
        view.verticalHeader()->resizeSection(r, 14);
    view.verticalHeader()->resizeSection(2, 30);
    view.setCurrentIndex(model->index(1, 1));
    view.edit(model->index(1, 1));
    EXPECT_EQ(view.verticalHeader()->sectionSize(1), 22);
    EXPECT_TRUE(view.is_editing(model->index(1, 1)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(view.verticalHeader()->sectionSize(1), 14);
    view.setCurrentIndex(model->index(2, 1));
    view.edit(model->index(2, 1));
    EXPECT_EQ(view.verticalHeader()->sectionSize(2), 30);  // taller rows are left alone
}

TEST_F(FmView, DelegatePaintsBandsFramesAndPlainCells)
{
    select(2, 0, 4, 2);
    view.viewport()->update();
    QApplication::processEvents();
    const QImage img = view.viewport()->grab().toImage();
    auto pixel = [&](int r, int c, int dx, int dy) {
        const QRect rect = view.visualRect(model->index(r, c));
        return QColor(img.pixel(rect.left() + rect.width() / 2 + dx, rect.top() + dy));
    };
    const QColor grey(230, 230, 230), yellow(255, 244, 180), green(46, 138, 62);
    EXPECT_EQ(pixel(3, 1, 0, 10), grey);       // the centre of the block
    EXPECT_EQ(pixel(3, 1, 0, 1), grey);        // the centre cell has no frame
    EXPECT_EQ(pixel(2, 1, 0, 1), green);       // an edge cell's frame
    EXPECT_EQ(pixel(2, 2, 0, 1), green);
    EXPECT_EQ(pixel(3, 4, 0, 10), yellow);     // band along the rows
    EXPECT_EQ(pixel(10, 2, 0, 10), yellow);    // band along the columns
    EXPECT_NE(pixel(10, 4, 0, 10), yellow);    // outside every band
    EXPECT_NE(pixel(10, 4, 0, 10), grey);
}

TEST_F(FmView, FacadeEdges)
{
    EXPECT_FALSE(view.item(-1, 0));
    EXPECT_FALSE(view.item(30, 0));
    EXPECT_FALSE(view.item(0, 5));
    model->set_cell(0, 0, "/x");
    const auto cell = view.item(0, 2);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->data(Qt::UserRole).toString(), "/x");
    EXPECT_TRUE(cell->font().underline());
    cell->setData(Qt::UserRole, "/y");
    EXPECT_EQ(model->cell(0, 0), "/y");
    view.setHorizontalHeaderItem(2, nullptr);
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "");
    view.setItem(1, 1, nullptr);
    EXPECT_EQ(model->cell(1, 1), "");
    QSignalSpy clicked(&view, &FMTableView::cellClicked);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, centre(4, 2));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 4);
    EXPECT_EQ(view._sel_bounds(), (SelectionBounds{4, 4, 2, 2}));
    FMTableView bare;
    EXPECT_EQ(bare.rowCount(), 0);
    bare.insertRow(0);
    EXPECT_FALSE(bare._sel_bounds());
}

} // namespace
} // namespace brindle
