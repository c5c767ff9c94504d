// Workbook import and export of the grid, checked against openpyxl, and
// the text forms of cell values.
#include "Calendar/core/widgets/dialog_exec.h"
#include "file_extract/ui/file_manage_page.h"
#include "file_extract/fm_table_model.h"
#include "file_extract/ui/file_manage_page.h"
#include "file_extract/ui/fm_table_view.h"
#include "support/temp_data_dir.h"
#include "xlsx/xlsx_value_text.h"

#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <gtest/gtest.h>

namespace brindle {
namespace {

QByteArray run_fm_tool(const QStringList& args)
{
    QProcess proc;
    proc.start(QStringLiteral("/usr/bin/python3"),
               QStringList{QStringLiteral(BRINDLE_SOURCE_DIR "/tests/file_extract/fm_workbook_tool.py")} + args);
    if (!proc.waitForFinished(60000) || proc.exitCode() != 0) {
        ADD_FAILURE() << "fm_workbook_tool.py failed: " << proc.readAllStandardError().toStdString();
        return {};
    }
    return proc.readAllStandardOutput();
}

TEST(XlsxValueText, PythonForms)
{
    EXPECT_EQ(xlsx_value_text(std::int64_t{-42}), "-42");
    EXPECT_EQ(xlsx_float_text(5.0), "5.0");
    EXPECT_EQ(xlsx_float_text(0.1), "0.1");
    EXPECT_EQ(xlsx_float_text(1e-05), "1e-05");
    EXPECT_EQ(xlsx_float_text(0.0001), "0.0001");
    EXPECT_EQ(xlsx_float_text(1.5e16), "1.5e+16");
    EXPECT_EQ(xlsx_float_text(1e16), "1e+16");
    EXPECT_EQ(xlsx_float_text(123456789012345.0), "123456789012345.0");
    EXPECT_EQ(xlsx_float_text(-0.0), "-0.0");
    EXPECT_EQ(xlsx_float_text(2.5), "2.5");
    EXPECT_EQ(xlsx_value_text(XlsxDuration{1 + (2 * 3600 + 3 * 60 + 4) / 86400.0}), "1 day, 2:03:04");
    EXPECT_EQ(xlsx_value_text(XlsxDuration{2.5}), "2 days, 12:00:00");
    EXPECT_EQ(xlsx_value_text(XlsxDuration{0.25}), "6:00:00");
    EXPECT_EQ(xlsx_value_text(QTime(8, 30, 15, 250)), "08:30:15.250000");
    EXPECT_EQ(xlsx_value_text(true), "True");
}

class FmWorkbook : public ::testing::Test {
protected:
    test::TempDataDir dir_;
    std::unique_ptr<FileManagePage> page_;
    QStringList boxes_; // "title|text" of every message box shown

    void SetUp() override
    {
        FileManagePageHost host;
        host.settings_file = dir_.file("file_manage_settings.json");
        page_ = std::make_unique<FileManagePage>(std::move(host));
        run_fm_tool({"make", dir_.path()});
        set_dialog_answer_hook([this](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog))
                boxes_ << box->windowTitle() + u'|' + box->text();
            dialog.accept();
        });
    }
    void TearDown() override { set_dialog_answer_hook({}); }
    FMTableModel& m() { return *page_->widgets().fm_model; }
};

TEST_F(FmWorkbook, ImportReadsTheFirstSheetAsText)
{
    page_->import_from(dir_.file("values.xlsx"));
    ASSERT_TRUE(boxes_.isEmpty()) << boxes_.join('\n').toStdString();
    EXPECT_EQ(page_->widgets().fm_status->text(), "已导入 3 行。");
    ASSERT_EQ(m().rowCount(), 3);
    const QStringList row0 = {m().cell(0, 0), m().cell(0, 1), m().cell(0, 2), m().cell(0, 4)};
    EXPECT_EQ(row0, (QStringList{"42", "2.5", "5", "1.5e+16"}));
    const QStringList row1 = {m().cell(1, 0), m().cell(1, 1), m().cell(1, 2), m().cell(1, 4)};
    EXPECT_EQ(row1, (QStringList{"True", "2024-01-31 00:00:00", "08:30:15", "#N/A"}));
    EXPECT_EQ(m().cell(2, 1), "2024-05-06 07:08:09.250000");
    EXPECT_EQ(m().cell(2, 2), "1 day, 2:03:04");
    EXPECT_EQ(m().columnCount(), 5);
}

TEST_F(FmWorkbook, AGridWithAnAddedColumnImportsTheHeaderAsData)
{
    page_->widgets().fm_grid->insertColumn(5);
    page_->import_from(dir_.file("values.xlsx"));
    EXPECT_EQ(m().rowCount(), 4);
    EXPECT_EQ(m().cell(0, 0), "路径/关键字");
}

TEST_F(FmWorkbook, AWiderUsedRangeImportsTheHeaderAsDataAndAddsColumns)
{
    page_->import_from(dir_.file("wide.xlsx"));
    EXPECT_EQ(m().columnCount(), 7);
    EXPECT_EQ(m().headerData(5, Qt::Horizontal).toString(), "新增列6");
    EXPECT_EQ(m().headerData(6, Qt::Horizontal).toString(), "新增列7");
    ASSERT_EQ(m().rowCount(), 3);
    EXPECT_EQ(m().cell(0, 0), "路径/关键字");
    EXPECT_EQ(m().cell(2, 6), "far");
}

TEST_F(FmWorkbook, RefusedFilesLeaveTheGridAsItWas)
{
    m().set_cell(0, 0, "kept");
    QFile::copy(dir_.file("values.xlsx"), dir_.file("legacy.xls"));
    for (const char* name : {"legacy.xls", "not_a_workbook.xlsx", "missing.xlsx"}) {
        boxes_.clear();
        page_->import_from(dir_.file(QString::fromUtf8(name)));
        ASSERT_EQ(boxes_.size(), 1) << name;
        EXPECT_TRUE(boxes_.first().startsWith("导入失败|无法读取 Excel 文件：")) << boxes_.first().toStdString();
    }
    boxes_.clear();
    page_->import_from(dir_.file("only_header.xlsx"));
    EXPECT_EQ(boxes_, QStringList{"提示|Excel 第一个工作表中没有可导入的数据行。"});
    EXPECT_EQ(m().cell(0, 0), "kept");
    EXPECT_EQ(m().rowCount(), 20);
}

TEST_F(FmWorkbook, ExportWritesTextCellsThatOpenpyxlReads)
{
    // Written silently: a name typed next to a path would be renamed.
    m().set_cells_batch({{0, 0, "=1+2"}, {0, 1, "#N/A"}, {1, 4, QString(40000, u'字')}, {2, 2, "中文"}});
    const QString path = dir_.file("out.xlsx");
    page_->export_to(path);
    ASSERT_EQ(boxes_, QStringList{"导出成功|已导出 20 行到 out.xlsx"});
    const QJsonObject view = QJsonDocument::fromJson(run_fm_tool({"check", path})).object();
    EXPECT_EQ(view["sheets"].toArray(), QJsonArray{"文件管理"});
    EXPECT_EQ(view["dimension"].toString(), "A1:E21");
    const QJsonArray rows = view["rows"].toArray();
    ASSERT_EQ(rows.size(), 21);
    auto cell = [&](int r, int c) { return rows[r].toArray()[c].toObject(); };
    EXPECT_EQ(cell(0, 3)["v"].toString(), "查看文件");
    EXPECT_EQ(cell(1, 0)["v"].toString(), "=1+2");
    EXPECT_EQ(cell(1, 0)["t"].toString(), "s");
    EXPECT_EQ(cell(1, 1)["v"].toString(), "#N/A");
    EXPECT_EQ(cell(1, 1)["t"].toString(), "s");
    EXPECT_EQ(cell(1, 3)["v"].toString(), "查看");
    EXPECT_EQ(cell(2, 4)["v"].toString().size(), 32767);
    EXPECT_EQ(cell(3, 2)["v"].toString(), "中文");

    // Round trip: the header is skipped, blank rows are dropped.
    boxes_.clear();
    page_->import_from(path);
    EXPECT_EQ(m().rowCount(), 3);
    EXPECT_EQ(m().cell(0, 0), "=1+2");
    EXPECT_EQ(m().cell(2, 2), "中文");
}

TEST_F(FmWorkbook, AControlCharacterFailsTheExport)
{
    m().set_cell(3, 1, QStringLiteral("form\ffeed"));
    const QString path = dir_.file("bad.xlsx");
    page_->export_to(path);
    ASSERT_EQ(boxes_.size(), 1);
    EXPECT_TRUE(boxes_.first().startsWith("导出失败|无法写入 Excel 文件：")) << boxes_.first().toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
} // namespace brindle
