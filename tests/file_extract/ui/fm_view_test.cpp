// The grid view driven by QTest: the fill handle's drag and double-click,
// keys and menu, the raised editing row, and the delegate's pixels.
#include "file_extract/ui/fm_highlight_delegate.h"
#include "file_extract/ui/fm_table_view.h"
#include "platform/fs_name_codec.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace brindle {
namespace {

const QStringList kViewColumns = {"路径/关键字", "文件名/新文件名", "文件夹", "查看文件", "文件内容"};

class FmView : public ::testing::Test {
protected:
    FMTableView view_;
    FMTableModel* model_ = nullptr;

    void SetUp() override
    {
        model_ = new FMTableModel(kViewColumns, &view_);
        view_.setModel(model_);
        view_.setRowCount(30);
        view_.verticalHeader()->setDefaultSectionSize(20);
        view_.setItemDelegate(new FmRowColHighlightDelegate(&view_, &view_));
        view_.resize(700, 500);
        view_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }
    void select(int r0, int c0, int r1, int c1)
    {
        view_.selectionModel()->select(QItemSelection(model_->index(r0, c0), model_->index(r1, c1)),
                                       QItemSelectionModel::ClearAndSelect);
    }
    QPoint centre(int r, int c) const { return view_.visualRect(model_->index(r, c)).center(); }
};

TEST_F(FmView, DraggingTheHandleFillsWithOneNotification)
{
    model_->set_cell(0, 1, "A1");
    select(0, 1, 0, 1);
    const auto handle = view_._fm_fill_handle_rect();
    ASSERT_TRUE(handle);
    const QRect cell = view_.visualRect(model_->index(0, 1));
    EXPECT_EQ(handle->center(), cell.bottomRight());
    QSignalSpy spy(model_, &QAbstractItemModel::dataChanged);
    QWidget* vp = view_.viewport();
    QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, handle->center());
    ASSERT_TRUE(view_.fill_drag());
    QTest::mouseMove(vp, centre(1, 1));
    QMouseEvent move(QEvent::MouseMove, QPointF(centre(3, 1)), vp->mapToGlobal(QPointF(centre(3, 1))), Qt::NoButton,
                     Qt::LeftButton, Qt::ControlModifier);
    QApplication::sendEvent(vp, &move);
    // A right-button release keeps the drag going.
    QTest::mouseRelease(vp, Qt::RightButton, Qt::NoModifier, centre(3, 1));
    EXPECT_TRUE(view_.fill_drag());
    QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, centre(20, 1));
    EXPECT_FALSE(view_.fill_drag());
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ((QStringList{model_->cell(1, 1), model_->cell(2, 1), model_->cell(3, 1), model_->cell(4, 1)}),
              (QStringList{"A2", "A3", "A4", ""}));
    // The selection stayed on the source cell.
    EXPECT_EQ(view_._fm_sel_bounds_cheap(), (SelectionBounds{0, 0, 1, 1}));
}

TEST_F(FmView, DoubleClickOnTheHandleFillsDownAlongTheData)
{
    for (int r = 0; r < 10; ++r)
        model_->set_cell(r, 0, QStringLiteral("/p/%1").arg(r));
    model_->set_cell(0, 2, "x");
    select(0, 2, 0, 2);
    const QPoint at = view_._fm_fill_handle_rect()->center();
    QSignalSpy spy(model_, &QAbstractItemModel::dataChanged);
    QTest::mouseDClick(view_.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(model_->cell(9, 2), "x");
    EXPECT_EQ(model_->cell(10, 2), "");
}

TEST_F(FmView, KeysRunTheirCommands)
{
    model_->set_cells_batch({{0, 0, "a"}, {0, 1, "b"}, {1, 0, "7"}});
    select(0, 0, 0, 1);
    QApplication::clipboard()->clear();
    QTest::keyClick(&view_, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "a\tb");
    select(1, 0, 3, 0);
    QTest::keyClick(&view_, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(model_->cell(3, 0), "9");
    QTest::keyClick(&view_, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(model_->cell(2, 0), "");
    select(5, 2, 5, 2);
    QTest::keyClick(&view_, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(model_->cell(5, 2), "a");
    EXPECT_EQ(model_->cell(5, 4), ""); // "b" landed on the link column and was dropped
}

TEST_F(FmView, CopyCarriesTheDisksBytesAndPasteBringsBackTheSameName)
{
    const QByteArray latin1_name("caf\xe9 menu.txt");
    const QString cell = fs_decode(latin1_name.constData(), std::size_t(latin1_name.size()));
    model_->set_cells_batch({{0, 0, "/x/" + cell}, {0, 1, cell}});
    select(0, 0, 0, 1);
    QApplication::clipboard()->clear();
    view_.copy_selection();
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->data(QStringLiteral("text/plain")), "/x/" + latin1_name + "\t" + latin1_name);
    select(3, 1, 3, 1);
    view_.paste_clipboard();
    EXPECT_EQ(model_->cell(3, 1), "/x/" + cell);
    EXPECT_EQ(model_->cell(3, 2), cell);
}

TEST_F(FmView, MenuOffersFiveEntries)
{
    QStringList texts;
    QString chosen = QStringLiteral("删除选中行");
    view_.set_menu_runner([&](QMenu& menu, const QPoint&) -> QAction* {
        QAction* pick = nullptr;
        for (QAction* a : menu.actions()) {
            texts << a->text();
            if (a->text() == chosen)
                pick = a;
        }
        return pick;
    });
    model_->set_cell(2, 0, "r2");
    model_->set_cell(3, 0, "r3");
    select(2, 0, 2, 0);
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre(2, 0), view_.viewport()->mapToGlobal(centre(2, 0)));
    QApplication::sendEvent(view_.viewport(), &event);
    EXPECT_EQ(texts, (QStringList{"复制", "粘贴", "删除选中行", "向下填充", "清除"}));
    EXPECT_EQ(model_->cell(2, 0), "r3");
    chosen.clear(); // dismissed: nothing changes
    QApplication::sendEvent(view_.viewport(), &event);
    EXPECT_EQ(model_->cell(2, 0), "r3");
}

TEST_F(FmView, AnEditedRowIsRaisedAndComesBackCompact)
{
    view_.set_row_heights(22, 14);
    view_.verticalHeader()->setMinimumSectionSize(1);
    view_.verticalHeader()->setDefaultSectionSize(14);
    for (int r = 0; r < 3; ++r)
        view_.verticalHeader()->resizeSection(r, 14);
    view_.verticalHeader()->resizeSection(2, 30);
    view_.setCurrentIndex(model_->index(1, 1));
    view_.edit(model_->index(1, 1));
    EXPECT_EQ(view_.verticalHeader()->sectionSize(1), 22);
    EXPECT_TRUE(view_.is_editing(model_->index(1, 1)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(view_.verticalHeader()->sectionSize(1), 14);
    view_.setCurrentIndex(model_->index(2, 1));
    view_.edit(model_->index(2, 1));
    EXPECT_EQ(view_.verticalHeader()->sectionSize(2), 30); // taller rows are left alone
}

TEST_F(FmView, DelegatePaintsBandsFramesAndPlainCells)
{
    select(2, 0, 4, 2);
    view_.viewport()->update();
    QApplication::processEvents();
    const QImage img = view_.viewport()->grab().toImage();
    auto pixel = [&](int r, int c, int dx, int dy) {
        const QRect rect = view_.visualRect(model_->index(r, c));
        return QColor(img.pixel(rect.left() + rect.width() / 2 + dx, rect.top() + dy));
    };
    const QColor grey(230, 230, 230), yellow(255, 244, 180), green(46, 138, 62);
    EXPECT_EQ(pixel(3, 1, 0, 10), grey); // the centre of the block
    EXPECT_EQ(pixel(3, 1, 0, 1), grey);  // the centre cell has no frame
    EXPECT_EQ(pixel(2, 1, 0, 1), green); // an edge cell's frame
    EXPECT_EQ(pixel(2, 2, 0, 1), green);
    EXPECT_EQ(pixel(3, 4, 0, 10), yellow);  // band along the rows
    EXPECT_EQ(pixel(10, 2, 0, 10), yellow); // band along the columns
    EXPECT_NE(pixel(10, 4, 0, 10), yellow); // outside every band
    EXPECT_NE(pixel(10, 4, 0, 10), grey);
}

TEST_F(FmView, FacadeEdges)
{
    EXPECT_FALSE(view_.item(-1, 0));
    EXPECT_FALSE(view_.item(30, 0));
    EXPECT_FALSE(view_.item(0, 5));
    model_->set_cell(0, 0, "/x");
    const auto cell = view_.item(0, 2);
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->data(Qt::UserRole).toString(), "/x");
    EXPECT_TRUE(cell->font().underline());
    cell->setData(Qt::UserRole, "/y");
    EXPECT_EQ(model_->cell(0, 0), "/y");
    view_.setHorizontalHeaderItem(2, nullptr);
    EXPECT_EQ(model_->headerData(2, Qt::Horizontal).toString(), "");
    view_.setItem(1, 1, nullptr);
    EXPECT_EQ(model_->cell(1, 1), "");
    QSignalSpy clicked(&view_, &FMTableView::cellClicked);
    QTest::mouseClick(view_.viewport(), Qt::LeftButton, Qt::NoModifier, centre(4, 2));
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 4);
    EXPECT_EQ(view_._sel_bounds(), (SelectionBounds{4, 4, 2, 2}));
    FMTableView bare;
    EXPECT_EQ(bare.rowCount(), 0);
    bare.insertRow(0);
    EXPECT_FALSE(bare._sel_bounds());
}

} // namespace
} // namespace brindle
