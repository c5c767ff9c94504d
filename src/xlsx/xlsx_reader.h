#pragma once
// Reads the values of an xlsx workbook: the sheet names in tab order and the
// rows of a sheet (shared and inline strings, numbers, booleans, dates by
// their number format, the stored results of formulas). The file is opened
// read-only and closed when the reader goes; no formula is evaluated and no
// external reference or entity is followed.
#include "xlsx/xlsx_limits.h"
#include "xlsx/xlsx_package_parts.h"
#include "xlsx/xlsx_sheet_parser.h"
#include "xlsx/xlsx_value.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace brindle {

class XlsxZipArchive;

class XlsxReader {
public:
    // Throws XlsxError when the file cannot be opened or is no workbook.
    explicit XlsxReader(const QString& path, const XlsxLimits& limits = {});
    ~XlsxReader();

    QStringList sheet_names() const;
    // Throws XlsxError for an unknown name or a damaged sheet.
    std::vector<XlsxRow> read_rows(const QString& sheet_name);
    // The same rows handed to `sink` one at a time, as they are parsed.
    void for_each_row(const QString& sheet_name, const XlsxReadOptions& options, const XlsxRowSink& sink);

    // Throws XlsxError unless the name ends in .xlsx, .xlsm, .xltx or .xltm
    // (any letter case): the legacy .xls and other files are refused by name.
    static void require_workbook_name(const QString& path);

    // The rows of the first sheet in tab order; nullopt when the workbook has
    // no sheet. Throws XlsxError.
    static std::optional<std::vector<XlsxRow>> read_first_sheet(const QString& path, const XlsxLimits& limits = {});

private:
    XlsxSheetContext sheet_context(const QString& sheet_name, QByteArray& xml, QString& part);
    const QStringList& shared_strings();
    const std::vector<XlsxNumberKind>& style_kinds();

    std::unique_ptr<XlsxZipArchive> zip_;
    XlsxLimits limits_;
    QString workbook_part_;
    XlsxWorkbookInfo workbook_;
    std::map<QString, QString> workbook_rels_;
    std::optional<QStringList> shared_strings_;
    std::optional<std::vector<XlsxNumberKind>> style_kinds_;
};

} // namespace brindle
