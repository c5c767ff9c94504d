// The grid's workbook import and export on the page: dialogs, the stop of
// a running fill, and the grid replaced in three notifications.
#include "file_extract/ui/file_manage_page.h"

#include "Calendar/core/widgets/zh_dialogs.h"
#include "file_extract/fm_grid_workbook.h"
#include "file_extract/fm_run_actions.h"
#include "file_extract/fm_table_model.h"
#include "file_extract/ui/fm_table_view.h"
#include "xlsx/xlsx_error.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>

namespace brindle {

void FileManagePage::_fm_import_excel()
{
    const QString path = zh_get_open_file_name(window(), QStringLiteral("导入 Excel"), QString(),
                                               QStringLiteral("Excel 文件 (*.xlsx *.xls);;所有文件 (*.*)"));
    if (!path.isEmpty())
        import_from(path);
}

void FileManagePage::import_from(const QString& path)
{
    run_actions_->stop_fill();
    const FmImportResult result =
        fm_read_workbook_rows(path, fm_grid_headers(*ui_.fm_model), [] { QCoreApplication::processEvents(); });
    if (result.error) {
        const bool opening = result.error->stage == FmImportError::Stage::Open;
        ZhMessageBox::warning(
            window(), QStringLiteral("导入失败"),
            (opening ? QStringLiteral("无法读取 Excel 文件：%1") : QStringLiteral("读取工作表数据出错：%1"))
                .arg(result.error->text));
        return;
    }
    if (result.rows.empty()) {
        ZhMessageBox::information(window(), QStringLiteral("提示"),
                                  QStringLiteral("Excel 第一个工作表中没有可导入的数据行。"));
        return;
    }
    {
        Syncing syncing(fm_syncing_);
        ui_.fm_model->clear_contents();
        ui_.fm_model->setRowCount(0);
        ui_.fm_model->append_rows_raw(result.rows);
    }
    run_actions_->forget_loaded_content();
    ui_.fm_status->setText(QStringLiteral("已导入 %1 行。").arg(result.rows.size()));
}

void FileManagePage::_fm_export_excel()
{
    const QString path = zh_get_save_file_name(window(), QStringLiteral("导出 Excel"), QStringLiteral("文件管理.xlsx"),
                                               QStringLiteral("Excel 文件 (*.xlsx);;所有文件 (*.*)"));
    if (!path.isEmpty())
        export_to(path);
}

void FileManagePage::export_to(const QString& path)
{
    int rows = 0;
    try {
        rows = fm_write_workbook(path, *ui_.fm_model, [] { QCoreApplication::processEvents(); });
    } catch (const XlsxError& e) {
        ZhMessageBox::warning(window(), QStringLiteral("导出失败"),
                              QStringLiteral("无法写入 Excel 文件：%1").arg(e.text()));
        return;
    }
    ZhMessageBox::information(window(), QStringLiteral("导出成功"),
                              QStringLiteral("已导出 %1 行到 %2").arg(rows).arg(QFileInfo(path).fileName()));
}

} // namespace brindle
