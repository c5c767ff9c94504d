// The file-management page: its fresh state, settings, path toggles,
// rename-on-edit through the grid, the link column, clearing and columns.
#include "Calendar/core/color_contrast.h"
#include "Calendar/core/data_file_bounds.h"
#include "Calendar/core/json_io.h"
#include "file_extract/fm_compact_font.h"
#include "file_extract/fm_link_hit.h"
#include "file_extract/fm_rename_report.h"
#include "file_extract/fm_scan_db.h"
#include "file_extract/fm_table_model.h"
#include "file_extract/ui/file_manage_page.h"
#include "file_extract/ui/fm_table_view.h"
#include "platform/fs_name_codec.h"
#include "support/awkward_names.h"
#include "support/temp_data_dir.h"

#include <QApplication>
#include <QClipboard>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace brindle {
namespace {

class FmPage : public ::testing::Test {
protected:
    test::TempDataDir dir_;
    std::unique_ptr<FileManagePage> page_;
    Json saved_widths_;
    Qt::MouseButtons buttons_ = Qt::NoButton;
    QPoint cursor_;
    QStringList opened_;

    FileManagePageHost host(const Json& stored_widths = Json())
    {
        FileManagePageHost h;
        h.settings_file = dir_.file("file_manage_settings.json");
        h.load_column_widths = [stored_widths] { return stored_widths; };
        h.save_column_widths = [this](const Json& w) { saved_widths_ = w; };
        h.mouse_buttons = [this] { return buttons_; };
        h.cursor_pos = [this] { return cursor_; };
        h.shell_open = [this](const QString& path) { opened_ << path; };
        return h;
    }
    void build(const Json& stored_widths = Json())
    {
        page_ = std::make_unique<FileManagePage>(host(stored_widths));
        page_->resize(1000, 600);
    }
    // The page in a dark skin, whose text is white, on screen.
    void show_dark_page()
    {
        FileManagePageHost dark = host();
        dark.accent = QStringLiteral("#ffffff");
        page_ = std::make_unique<FileManagePage>(std::move(dark));
        page_->resize(1000, 600);
        page_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    }
    FMTableModel& m() { return *page_->widgets().fm_model; }
    // Files holding their own names, listed one a row (path, name), and one
    // more file that is not listed.
    void list_files(const QStringList& names, const QString& unlisted)
    {
        for (const QString& name : names + QStringList{unlisted})
            test::write_bytes(dir_.file(name), name.toUtf8());
        for (int r = 0; r < names.size(); ++r)
            m().set_cells_batch({{r, 0, dir_.file(names[r])}, {r, 1, names[r]}});
    }
};

TEST_F(FmPage, AFreshPage)
{
    build();
    EXPECT_EQ(m().rowCount(), 20);
    EXPECT_EQ(m().columnCount(), 5);
    EXPECT_EQ(m().headerData(1, Qt::Horizontal).toString(), "文件名/新文件名");
    EXPECT_EQ(page_->widgets().fm_status->text(), "就绪");
    EXPECT_TRUE(page_->widgets().fm_exec_btn->isEnabled());
    EXPECT_FALSE(page_->widgets().fm_cancel_btn->isEnabled());
    EXPECT_EQ(page_->widgets().fm_exec_btn->text(), " 执行 ");
    EXPECT_EQ(page_->widgets().fm_src_toggle_btn->text(), " 粘贴 ");
    EXPECT_EQ(page_->widgets().fm_opt_mode->currentText(), "单层级文件夹");
    EXPECT_EQ(page_->widgets().fm_opt_rename->currentText(), "否");
    const int natural = page_->widgets().fm_grid->fontMetrics().height() + 6;
    EXPECT_EQ(page_->widgets().fm_grid->natural_row_h(), natural);
    EXPECT_EQ(page_->widgets().fm_grid->verticalHeader()->defaultSectionSize(), natural * 2 / 3);
    QStringList buttons;
    for (QPushButton* b : page_->findChildren<QPushButton*>())
        buttons << b->text();
    for (const char* text : {" 复制文件 ", " 新建文件夹 ", " 文件上移 ", " 重命名 ", " 清空列表 ", " 添加行 ",
                             " 添加列 ", " 导入 ", " 导出 ", " 浏览 "})
        EXPECT_TRUE(buttons.contains(QString::fromUtf8(text))) << text;
}

TEST_F(FmPage, SettingsLoadAndSave)
{
    struct Case {
        QByteArray file;
        QString src, rename, mode;
    };
    const Case cases[] = {
        {"", "", "否", "单层级文件夹"},
        {"{not json", "", "否", "单层级文件夹"},
        {"[1, 2]", "", "否", "单层级文件夹"},
        {R"({"src": "/data/in", "rename": "", "mode": "其它"})", "/data/in", "否", "单层级文件夹"},
        {R"({"rename": "是", "mode": "各层级文件夹内文件", "src": 5})", "", "是", "各层级文件夹内文件"},
    };
    for (const Case& c : cases) {
        QFile::remove(dir_.file("file_manage_settings.json"));
        if (!c.file.isEmpty())
            test::write_bytes(dir_.file("file_manage_settings.json"), c.file);
        build();
        EXPECT_EQ(page_->widgets().fm_src_edit->text(), c.src) << c.file.toStdString();
        EXPECT_EQ(page_->widgets().fm_src_toggle_btn->text(), c.src.isEmpty() ? " 粘贴 " : " 清空 ");
        EXPECT_EQ(page_->widgets().fm_opt_rename->currentText(), c.rename);
        EXPECT_EQ(page_->widgets().fm_opt_mode->currentText(), c.mode);
    }
    page_->widgets().fm_src_edit->setText("  /中文/源  ");
    page_->widgets().fm_opt_copy->setCurrentIndex(1);
    page_->_fm_save_settings();
    const QByteArray written = test::read_bytes(dir_.file("file_manage_settings.json"));
    EXPECT_EQ(written,
              QByteArray("{\r\n  \"src\": \"/中文/源\",\r\n  \"dst\": \"\",\r\n  \"rename\": \"是\",\r\n  \"mode\": "
                         "\"各层级文件夹内文件\",\r\n  \"copy\": \"是\",\r\n  \"read\": \"否\"\r\n}"));
}

TEST_F(FmPage, SettingsThatCannotBeReadAreKeptAsideBeforeTheyAreReplaced)
{
    const QByteArray cases[] = {"{not json", "[1, 2]", R"({"src": "/in"})" + QByteArray(kDataFileMaxBytes, ' ')};
    for (const QByteArray& bytes : cases) {
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        test::write_bytes(dir_.file("file_manage_settings.json"), bytes);
        build();
        EXPECT_EQ(page_->widgets().fm_src_edit->text(), QString()) << bytes.left(20).toStdString();
        page_->_fm_save_settings();
        const QStringList copies =
            QDir(dir_.path()).entryList({QStringLiteral("file_manage_settings.json.corrupt-*")}, QDir::Files);
        ASSERT_EQ(copies.size(), 1) << bytes.left(20).toStdString();
        EXPECT_EQ(test::read_bytes(dir_.file(copies[0])), bytes);
        page_->_fm_save_settings(); // once only
        EXPECT_EQ(QDir(dir_.path()).entryList({QStringLiteral("*.corrupt-*")}, QDir::Files).size(), 1);
    }
}

TEST_F(FmPage, PasteClearToggle)
{
    build();
    QApplication::clipboard()->setText("  /from/clip\n");
    page_->_fm_src_toggle();
    EXPECT_EQ(page_->widgets().fm_src_edit->text(), "/from/clip");
    EXPECT_EQ(page_->widgets().fm_src_toggle_btn->text(), " 清空 ");
    page_->_fm_src_toggle();
    EXPECT_EQ(page_->widgets().fm_src_edit->text(), "");
    EXPECT_EQ(page_->widgets().fm_src_toggle_btn->text(), " 粘贴 ");
    QApplication::clipboard()->clear();
    page_->_fm_dst_toggle();
    EXPECT_EQ(page_->widgets().fm_dst_edit->text(), "");
    EXPECT_EQ(page_->widgets().fm_dst_toggle_btn->text(), " 清空 ");
}

TEST_F(FmPage, EditingANameRenamesTheFileRowByRow)
{
    build();
    test::write_bytes(dir_.file("a.txt"), "A");
    test::write_bytes(dir_.file("b.txt"), "B");
    test::write_bytes(dir_.file("c.txt"), "C");
    m().set_cells_batch({{0, 0, dir_.file("a.txt")}, {1, 0, dir_.file("b.txt")}, {2, 0, "keyword"}});
    // A typed edit goes through setData like the editor's commit.
    m().setData(m().index(0, 1), "x/y.txt");
    EXPECT_EQ(m().cell(0, 1), "xy.txt");
    EXPECT_EQ(m().cell(0, 0), dir_.file("xy.txt"));
    EXPECT_EQ(test::read_bytes(dir_.file("xy.txt")), "A");
    EXPECT_EQ(page_->widgets().fm_status->text(), "已重命名：a.txt → xy.txt");
    // Target exists: both files intact, the row keeps its path.
    m().set_cell(1, 1, "c.txt");
    EXPECT_EQ(page_->widgets().fm_status->text(), "目标已存在，未覆盖：c.txt");
    EXPECT_EQ(m().cell(1, 0), dir_.file("b.txt"));
    EXPECT_EQ(m().cell(1, 1), "b.txt"); // the name the file still has
    EXPECT_EQ(m().row_mark(1), "未重命名：b.txt → c.txt（目标已存在）");
    EXPECT_EQ(test::read_bytes(dir_.file("b.txt")), "B");
    EXPECT_EQ(test::read_bytes(dir_.file("c.txt")), "C");
    // A block paste renames each pasted row.
    test::write_bytes(dir_.file("d.txt"), "D");
    m().set_cell(3, 0, dir_.file("d.txt"));
    page_->widgets().fm_grid->selectionModel()->select(m().index(0, 1), QItemSelectionModel::ClearAndSelect);
    QApplication::clipboard()->setText("first.txt\nb2.txt\nk2\nfourth.txt");
    page_->widgets().fm_grid->paste_clipboard();
    EXPECT_TRUE(QFile::exists(dir_.file("first.txt")));
    EXPECT_TRUE(QFile::exists(dir_.file("b2.txt")));
    EXPECT_TRUE(QFile::exists(dir_.file("fourth.txt")));
    EXPECT_EQ(m().cell(2, 0), "k2"); // a keyword: list only
    EXPECT_FALSE(QFile::exists(dir_.file("k2")));
}

// A fill down renames row by row; the row whose new name exists keeps its
// file's name and path, is marked, and the status names it with the count.
// A later edit that succeeds takes the mark away.
TEST_F(FmPage, AFillDownWithACollisionNamesTheFailedRow)
{
    build();
    list_files({"1", "b.txt", "c.txt", "说明_甲.txt"}, "3");
    page_->widgets().fm_grid->selectionModel()->select(QItemSelection(m().index(0, 1), m().index(3, 1)),
                                                       QItemSelectionModel::ClearAndSelect);
    page_->widgets().fm_grid->fill_down();
    EXPECT_EQ(test::read_bytes(dir_.file("2")), "b.txt");
    EXPECT_EQ(test::read_bytes(dir_.file("4")), "说明_甲.txt");
    EXPECT_EQ(test::read_bytes(dir_.file("3")), "3");
    EXPECT_EQ(test::read_bytes(dir_.file("c.txt")), "c.txt");
    EXPECT_EQ(m().cell(2, 0), dir_.file("c.txt"));
    EXPECT_EQ(m().cell(2, 1), "c.txt");
    EXPECT_EQ(m().row_mark(2), "未重命名：c.txt → 3（目标已存在）");
    EXPECT_EQ(m().data(m().index(2, 1), Qt::ToolTipRole).toString(), m().row_mark(2));
    EXPECT_TRUE(m().data(m().index(2, 0), Qt::BackgroundRole).isValid());
    for (int r : {0, 1, 3})
        EXPECT_TRUE(m().row_mark(r).isEmpty()) << r;
    EXPECT_EQ(page_->widgets().fm_status->text(), "重命名 3 行：成功 2 个，失败 1 个：c.txt → 3（目标已存在）。");

    m().setData(m().index(2, 1), "c2.txt");
    EXPECT_TRUE(m().row_mark(2).isEmpty());
    EXPECT_EQ(page_->widgets().fm_status->text(), "已重命名：c.txt → c2.txt");
    // Marks move with their rows and go with a cleared list.
    m().mark_row(3, "x");
    m().insertRows(0, 2);
    EXPECT_EQ(m().row_mark(5), "x");
    m().removeRows(0, 1);
    EXPECT_EQ(m().row_mark(4), "x");
    page_->_fm_clear_grid();
    EXPECT_TRUE(m().row_mark(4).isEmpty());
}

// A drag fill writes its names as one batch: every row of it is renamed,
// not only the first, and the batch is reported like a fill down.
TEST_F(FmPage, ADragFillOfNamesRenamesEveryRowOfTheBatch)
{
    build();
    list_files({"photo1", "a.jpg", "b.jpg", "c.jpg"}, "photo3");
    page_->widgets().fm_grid->_fm_fill_apply({0, 0, 1, 1}, 3, 1, true); // the series photo2, photo3, photo4
    EXPECT_EQ(test::read_bytes(dir_.file("photo2")), "a.jpg");
    EXPECT_EQ(test::read_bytes(dir_.file("photo4")), "c.jpg");
    EXPECT_EQ(test::read_bytes(dir_.file("b.jpg")), "b.jpg");
    EXPECT_EQ(m().cell(3, 0), dir_.file("photo4"));
    EXPECT_EQ(m().cell(2, 1), "b.jpg");
    EXPECT_EQ(m().row_mark(2), "未重命名：b.jpg → photo3（目标已存在）");
    EXPECT_EQ(page_->widgets().fm_status->text(), "重命名 3 行：成功 2 个，失败 1 个：b.jpg → photo3（目标已存在）。");
}

// The mark shows on screen under the page's style sheet, which makes items
// transparent, and in the bands of a selection; a selected cell stays grey.
TEST_F(FmPage, AMarkedRowIsTintedOnScreen)
{
    build();
    page_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    m().set_cells_batch({{1, 0, "/x/a.txt"}, {1, 1, "a.txt"}, {3, 0, "/x/b.txt"}});
    m().mark_row(1, "未重命名：a.txt → b.txt（目标已存在）");
    page_->widgets().fm_grid->selectionModel()->select(m().index(3, 1), QItemSelectionModel::ClearAndSelect);
    QApplication::processEvents();
    const QImage shot = page_->widgets().fm_grid->viewport()->grab().toImage();
    const auto colour_at = [&](int r, int c) {
        const QRect cell = page_->widgets().fm_grid->visualRect(m().index(r, c));
        const qreal dpr = shot.devicePixelRatio();
        return shot.pixelColor(QPoint(cell.right() - 3, cell.center().y()) * dpr).name();
    };
    for (int c : {0, 1, 2})
        EXPECT_EQ(colour_at(1, c), "#ffd6d6") << c;
    EXPECT_EQ(colour_at(3, 1), "#e6e6e6"); // selected
    EXPECT_EQ(colour_at(2, 1), "#fff4b4"); // the column's band
    EXPECT_NE(colour_at(2, 0), "#ffd6d6");
}

// In a dark skin the page's text is white, drawn over the program's own
// light fills: a selected cell, the bands of its row and column and a marked
// row each read at 3:1 on the fill actually drawn behind them.
TEST_F(FmPage, TextOnTheHighlightsReadsInADarkSkin)
{
    ASSERT_NO_FATAL_FAILURE(show_dark_page());
    for (int r = 0; r < 6; ++r)
        m().set_cells_batch({{r, 0, QStringLiteral("/x/路径%1.txt").arg(r)}, {r, 1, QStringLiteral("名称%1").arg(r)}});
    m().mark_row(4, "未重命名：a.txt → b.txt（目标已存在）");
    FMTableView* grid = page_->widgets().fm_grid;
    grid->selectionModel()->select(m().index(2, 1), QItemSelectionModel::ClearAndSelect);
    QApplication::processEvents();
    const QImage shot = grid->viewport()->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    struct Case {
        const char* what;
        int row, col;
        const char* fill;
    };
    for (const Case& c : {Case{"selected", 2, 1, "#e6e6e6"}, Case{"row band", 2, 0, "#fff4b4"},
                          Case{"column band", 0, 1, "#fff4b4"}, Case{"marked row", 4, 0, "#ffd6d6"}}) {
        SCOPED_TRACE(c.what);
        const QRect cell = grid->visualRect(m().index(c.row, c.col));
        const QRect inner(cell.topLeft() * dpr, cell.size() * dpr);
        const QColor ground = shot.pixelColor(QPoint(inner.right() - 3, inner.center().y()));
        ASSERT_EQ(ground.name(), c.fill);
        double best = 0.0;
        for (int y = inner.top() + 3; y < inner.bottom() - 3; ++y)
            for (int x = inner.left() + 3; x < inner.right() - 3; ++x)
                best = std::max(best, _contrast_ratio(shot.pixelColor(x, y), ground));
        EXPECT_GE(best, kReadableContrast);
    }
}

// The grid's small text is drawn with thin strokes that may never reach its
// full ink: mended on a highlight it aims well above 3:1, so that its darkest
// pixel, as drawn, reads with room to spare.
TEST_F(FmPage, ThinTextOnTheHighlightsReadsWellAboveTheBoundAsDrawnInADarkSkin)
{
    ASSERT_NO_FATAL_FAILURE(show_dark_page());
    const QStringList names{"ill1.txt", "report-final.docx", "一二三.txt"};
    for (int r = 0; r < names.size(); ++r)
        m().set_cells_batch({{r, 0, "/x/" + names[r]}, {r, 1, names[r]}});
    FMTableView* grid = page_->widgets().fm_grid;
    grid->selectionModel()->select(m().index(1, 1), QItemSelectionModel::ClearAndSelect);
    QApplication::processEvents();
    const QImage shot = grid->viewport()->grab().toImage();
    const qreal dpr = shot.devicePixelRatio();
    for (const auto [row, col] : {std::pair{0, 1}, std::pair{2, 1}, std::pair{1, 0}, std::pair{1, 1}}) {
        SCOPED_TRACE(names[row].toStdString() + (row == 1 && col == 1 ? " selected" : " in a band"));
        const QRect cell = grid->visualRect(m().index(row, col));
        // Inside the selected cell's frame.
        const QRect inner(cell.topLeft() * dpr + QPoint(3, 3), cell.size() * dpr - QSize(6, 6));
        const QColor ground = shot.pixelColor(QPoint(inner.right(), inner.center().y()));
        ASSERT_NE(ground.name(), "#000000");
        double darkest = 1.0;
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            for (int x = inner.left(); x <= inner.right(); ++x)
                darkest = std::max(darkest, _contrast_ratio(shot.pixelColor(x, y), ground));
        EXPECT_GE(darkest, 4.5);
    }
}

TEST(FmRenameReport, NamesTheFirstFailuresAndCountsThemAll)
{
    FmRenameReport report;
    EXPECT_EQ(report.failures_text(), "");
    report.add_done();
    for (int i = 1; i <= 5; ++i)
        report.add_failure(QStringLiteral("a%1").arg(i), QStringLiteral("b%1").arg(i), "目标已存在");
    EXPECT_EQ(report.total(), 6);
    EXPECT_EQ(report.failures_text(),
              "失败 5 个：a1 → b1（目标已存在）；a2 → b2（目标已存在）；a3 → b3（目标已存在）；等 5 个");
}

// Compact rows show their texts in a font whose lines fit them, Chinese
// fallback glyphs, descenders and the link's underline included; the
// mode list opens wide enough for its longest text.
TEST_F(FmPage, CompactRowsGetAFontThatFitsAndTheModeListItsWholeTexts)
{
    build();
    FMTableView& grid = *page_->widgets().fm_grid;
    const int compact = grid.compact_row_h();
    ASSERT_GT(compact, 0);
    ASSERT_GT(fm_line_height(grid.font()), compact - 1); // the grid's own font would be cut
    const QFont cell = m().data(m().index(0, 1), Qt::FontRole).value<QFont>();
    EXPECT_LE(fm_line_height(cell), compact - 1);
    EXPECT_EQ(fm_line_height(cell), fm_line_height(m().link_font()));
    EXPECT_TRUE(m().link_font().underline());
    EXPECT_EQ(grid.verticalHeader()->defaultSectionSize(), compact);

    QAbstractItemView* list = page_->widgets().fm_opt_mode->view();
    const QFontMetrics metrics(list->font());
    for (const QString& mode : fm_scan_modes())
        EXPECT_GT(list->minimumWidth(), metrics.horizontalAdvance(mode)) << mode.toStdString();
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
}

TEST_F(FmPage, LinkClickOpensOnlyOnTheWord)
{
    build();
    page_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    page_->_fm_ensure_columns();
    m().set_cell(0, 0, dir_.path());
    const QRect cell = page_->widgets().fm_grid->visualRect(m().index(0, 3));
    QWidget* vp = page_->widgets().fm_grid->viewport();
    cursor_ = vp->mapToGlobal(cell.center());
    page_->_fm_cell_clicked(0, 3);
    EXPECT_EQ(opened_, QStringList{dir_.path()});
    cursor_ = vp->mapToGlobal(QPoint(cell.left() + 1, cell.center().y()));
    page_->_fm_cell_clicked(0, 3);
    page_->_fm_cell_clicked(1, 3); // an empty row shows no link
    EXPECT_EQ(opened_.size(), 1);
}

// "查看" hands over every name the disk holds, by the spelling that names
// its bytes; the open itself says why it cannot take one.
TEST_F(FmPage, LinkClickHandsOverAwkwardNamesByTheirBytes)
{
    build();
    page_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    page_->_fm_ensure_columns();
    const QByteArray root = fs_encode(dir_.path());
    const QList<test::AwkwardName> names = test::awkward_names();
    for (int r = 0; r < names.size(); ++r) {
        ASSERT_TRUE(test::make_raw_file(root, names[r].rel, "x")) << names[r].label;
        m().set_cell(r, 0, dir_.path() + "/" + fs_decode(names[r].rel.constData(), std::size_t(names[r].rel.size())));
    }
    QWidget* vp = page_->widgets().fm_grid->viewport();
    for (int r = 0; r < names.size(); ++r) {
        SCOPED_TRACE(names[r].label);
        page_->widgets().fm_grid->scrollTo(m().index(r, 3));
        cursor_ = vp->mapToGlobal(page_->widgets().fm_grid->visualRect(m().index(r, 3)).center());
        opened_.clear();
        page_->_fm_cell_clicked(r, 3);
        ASSERT_EQ(opened_.size(), 1);
        EXPECT_EQ(fs_encode(opened_[0]), root + "/" + names[r].rel);
    }
    // The data folder's own removal stops at names that are not text and paths
    // past PATH_MAX.
    for (const test::AwkwardName& n : names)
        if (!n.rel.contains('/'))
            ::unlink((root + "/" + n.rel).constData());
    QProcess::execute(QStringLiteral("rm"), {QStringLiteral("-rf"), dir_.path() + "/" + QString(236, u'd') + "1000"});
}

TEST_F(FmPage, ClearingKeepsAddedColumns)
{
    build();
    page_->_fm_add_column();
    m().set_cell(3, 5, "x");
    page_->_fm_clear_grid();
    EXPECT_EQ(m().rowCount(), 20);
    EXPECT_EQ(m().columnCount(), 6);
    EXPECT_EQ(m().headerData(5, Qt::Horizontal).toString(), "新增列6");
    EXPECT_EQ(m().cell(3, 5), "");
    EXPECT_EQ(page_->widgets().fm_status->text(), "列表已清空");
    page_->widgets().fm_grid->insertRow(page_->widgets().fm_grid->rowCount());
    EXPECT_EQ(m().rowCount(), 21);
}

TEST_F(FmPage, ColumnsFitAndAUserDragIsSaved)
{
    build();
    page_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    QHeaderView* header = page_->widgets().fm_grid->horizontalHeader();
    page_->_fm_ensure_columns();
    const int room = header->width() - 350;
    EXPECT_EQ(header->sectionSize(0), static_cast<int>(room * FmColumnLayout::kRatio));
    EXPECT_TRUE(saved_widths_.is_null()); // fits are never saved
    header->resizeSection(2, 200);        // no button held: the program's own
    EXPECT_TRUE(saved_widths_.is_null());
    buttons_ = Qt::LeftButton;
    header->resizeSection(2, 210);
    ASSERT_TRUE(saved_widths_.is_array());
    EXPECT_EQ(saved_widths_.size(), 5u);
    EXPECT_EQ(saved_widths_[2], 210);
    EXPECT_TRUE(page_->column_layout().user_sized());

    build(Json::parse("[300, 0, 150, 100, 100]"));
    page_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    page_->_fm_ensure_columns();
    EXPECT_EQ(page_->widgets().fm_grid->horizontalHeader()->sectionSize(0), 300);
    EXPECT_EQ(page_->widgets().fm_grid->horizontalHeader()->sectionSize(1), 120);
}

// Rows loaded or cleared bring the grid's scroll bar or take it away: the
// columns fill the width it leaves, as after a window change.
TEST_F(FmPage, ColumnsFillTheGridWhenTheScrollBarComesOrGoes)
{
    build();
    page_->resize(1000, 360);
    page_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(page_.get()));
    FMTableView* grid = page_->widgets().fm_grid;
    QHeaderView* header = grid->horizontalHeader();
    page_->_fm_ensure_columns();
    for (const int rows : {200, 3, 200}) {
        SCOPED_TRACE(rows);
        grid->setRowCount(rows);
        QApplication::processEvents();
        ASSERT_EQ(grid->verticalScrollBar()->isVisible(), rows == 200);
        EXPECT_EQ(header->length(), header->width());
    }
}

} // namespace
} // namespace brindle

namespace brindle {
namespace {

TEST(FmLinkHit, CentredBoxWithFloorHalvesAndEdgePixels)
{
    struct Case {
        QPoint pos;
        QRect cell;
        QSize text;
        bool hit;
    };
    const Case cases[] = {
        {{50, 10}, {0, 0, 100, 20}, {30, 14}, true},
        {{35, 3}, {0, 0, 100, 20}, {30, 14}, true},   // top-left pixel of the box
        {{64, 16}, {0, 0, 100, 20}, {30, 14}, true},  // bottom-right pixel
        {{65, 10}, {0, 0, 100, 20}, {30, 14}, false}, // one past the right edge
        {{34, 10}, {0, 0, 100, 20}, {30, 14}, false},
        {{10, 10}, {0, 0, 100, 20}, {30, 14}, false}, // free space of the cell
        // A cell narrower than the word: (9 - 30) / 2 rounds down to -11.
        {{-11, 5}, {0, 0, 9, 20}, {30, 14}, true},
        {{-12, 5}, {0, 0, 9, 20}, {30, 14}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fm_link_hit(c.pos, c.cell, c.text), c.hit) << c.pos.x() << "," << c.pos.y();
}

} // namespace
} // namespace brindle
