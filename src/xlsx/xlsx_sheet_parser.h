#pragma once
// Reads the values of one worksheet part: row by row from row 1, each row a
// list from column A up to its last stored cell; missing rows are empty lists
// and missing cells empty values. Formula cells give their stored result.
#include "xlsx/xlsx_limits.h"
#include "xlsx/xlsx_number_format.h"
#include "xlsx/xlsx_value.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

namespace brindle {

// What the reader makes of cells beyond their stored values.
struct XlsxReadOptions {
    // Elapsed-time cells as XlsxDuration (else their plain number).
    bool durations = false;
    // Every row padded from column A to the last column of the used range
    // the sheet records (<dimension>), when it records one.
    bool pad_to_used_range = false;
};

struct XlsxSheetContext {
    const QStringList* shared_strings = nullptr;
    const std::vector<XlsxNumberKind>* style_kinds = nullptr;
    bool date1904 = false;
    XlsxLimits limits;
    XlsxReadOptions options;
};

// Called once per row in sheet order from row 1 (index 0) to the last row
// holding a value; missing rows come as empty (or padded) rows.
using XlsxRowSink = std::function<void(int index, XlsxRow& row)>;

// Streams the rows of one worksheet part. Throws XlsxError as below; rows
// delivered before a failure stay delivered.
void for_each_sheet_row(const QByteArray& xml, const XlsxSheetContext& context, const QString& part,
                        const XlsxRowSink& sink);

// Throws XlsxError for malformed XML, bad cell references or a sheet beyond
// the cell limit.
std::vector<XlsxRow> parse_sheet_rows(const QByteArray& xml, const XlsxSheetContext& context, const QString& part);

// The date-time of a serial day number of the workbook's date system, or an
// invalid QDateTime outside years 1900 … 9999.
QDateTime xlsx_serial_to_datetime(double serial, bool date1904);

} // namespace brindle
