#pragma once
// The grid's workbook import and export, apart from the page's dialogs.
// Import reads the first sheet (tab order) row by row: values become texts
// as Python's str() shows them, trimmed; blank rows are skipped and the
// first non-empty row is skipped when it equals the grid's headers. Export
// writes the headers and every row as text cells into sheet "文件管理".
// Both hand control back every 2000 rows through `yield`. Errors are
// XlsxError with a Chinese text.
#include "file_extract/fm_table_model.h"

#include <functional>

namespace brindle {

struct FmImportError {
    enum class Stage { Open, Read };
    Stage stage;
    QString text;
};

struct FmImportResult {
    std::vector<QStringList> rows;
    std::optional<FmImportError> error;
};

FmImportResult fm_read_workbook_rows(const QString& path, const QStringList& headers,
                                     const std::function<void()>& yield = {});

// The grid's horizontal display headers, empty where none.
QStringList fm_grid_headers(const FMTableModel& model);

// Throws XlsxError. Returns the number of rows written (header not counted).
int fm_write_workbook(const QString& path, const FMTableModel& model, const std::function<void()>& yield = {});

inline constexpr int kFmYieldEvery = 2000;

} // namespace brindle
