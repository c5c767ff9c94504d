#pragma once
// Reads the values of one worksheet part: row by row from row 1, each row a
// list from column A up to its last stored cell; missing rows are empty lists
// and missing cells empty values. Formula cells give their stored result.
#include "xlsx/xlsx_limits.h"
#include "xlsx/xlsx_number_format.h"
#include "xlsx/xlsx_value.h"

#include <QByteArray>
#include <QStringList>

namespace brindle {

struct XlsxSheetContext {
    const QStringList* shared_strings = nullptr;
    const std::vector<XlsxNumberKind>* style_kinds = nullptr;
    bool date1904 = false;
    XlsxLimits limits;
};

// Throws XlsxError for malformed XML, bad cell references or a sheet beyond
// the cell limit.
std::vector<XlsxRow> parse_sheet_rows(const QByteArray& xml, const XlsxSheetContext& context, const QString& part);

// The date-time of a serial day number of the workbook's date system, or an
// invalid QDateTime outside years 1900 … 9999.
QDateTime xlsx_serial_to_datetime(double serial, bool date1904);

} // namespace brindle
