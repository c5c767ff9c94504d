#include "file_extract/fm_grid_workbook.h"

#include "xlsx/xlsx_error.h"
#include "xlsx/xlsx_reader.h"
#include "xlsx/xlsx_value_text.h"
#include "xlsx/xlsx_writer.h"

namespace brindle {

QStringList fm_grid_headers(const FMTableModel& model)
{
    QStringList headers;
    for (int c = 0; c < model.columnCount(); ++c)
        headers.append(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
    return headers;
}

FmImportResult fm_read_workbook_rows(const QString& path, const QStringList& headers,
                                     const std::function<void()>& yield)
{
    FmImportResult result;
    std::unique_ptr<XlsxReader> reader;
    QString sheet;
    try {
        XlsxReader::require_workbook_name(path);
        reader = std::make_unique<XlsxReader>(path);
        const QStringList names = reader->sheet_names();
        if (names.isEmpty())
            throw XlsxError(QStringLiteral("工作簿里没有工作表"));
        sheet = names.first();
    } catch (const XlsxError& e) {
        result.error = FmImportError{FmImportError::Stage::Open, e.text()};
        return result;
    }
    bool first_pending = true;
    XlsxReadOptions options;
    options.durations = true;
    options.pad_to_used_range = true;
    try {
        reader->for_each_row(sheet, options, [&](int index, XlsxRow& row) {
            QStringList texts;
            bool any = false;
            for (const XlsxValue& value : row) {
                texts.append(xlsx_value_text(value).trimmed());
                any = any || !texts.back().isEmpty();
            }
            if (!any)
                return;
            if (first_pending) {
                first_pending = false;
                if (texts == headers)
                    return;
            }
            result.rows.push_back(std::move(texts));
            if ((index + 1) % kFmYieldEvery == 0 && yield)
                yield();
        });
    } catch (const XlsxError& e) {
        result.rows.clear();
        result.error = FmImportError{FmImportError::Stage::Read, e.text()};
    }
    return result;
}

int fm_write_workbook(const QString& path, const FMTableModel& model, const std::function<void()>& yield)
{
    XlsxWriter writer(QStringLiteral("文件管理"));
    writer.set_text_only(true);
    const int ncols = model.columnCount();
    const int nrows = model.rowCount();
    XlsxRow header;
    for (const QString& text : fm_grid_headers(model))
        header.emplace_back(text);
    writer.append_row(std::move(header));
    for (int r = 0; r < nrows; ++r) {
        XlsxRow row;
        row.reserve(static_cast<size_t>(ncols));
        for (int c = 0; c < ncols; ++c)
            row.emplace_back(model.cell(r, c));
        writer.append_row(std::move(row));
        if ((r + 1) % kFmYieldEvery == 0 && yield)
            yield();
    }
    writer.save(path);
    return nrows;
}

} // namespace brindle
